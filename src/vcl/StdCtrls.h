// The standard controls: labels, buttons, check boxes, group boxes, edits and
// static texts.
#pragma once

#include "Controls.h"

namespace vcl {

// A text that the label draws itself, each part in a face that has it (a
// path with a folder named in Hindi: the Latin letters in the form's face,
// the Devanagari in a face of that script).
class TLabel : public TControl {
public:
    void SetProperty(const std::string& name, const FormValue& value) override;
    bool CanFocus() const override { return false; }
    bool DrawItem(const DRAWITEMSTRUCT& item) override;

protected:
    const wchar_t* WindowClass() const override { return L"STATIC"; }
    DWORD Style() const override { return SS_OWNERDRAW; }
    void AfterCreate() override { FitToText(); }
    void TextChanged() override;
    void DpiChanged() override {
        TControl::DpiChanged();
        FitToText();
    }

private:
    UINT TextFormat() const { return showAccelChar_ ? 0 : DT_NOPREFIX; }
    void FitToText();
    bool autoSize_ = true;
    bool showAccelChar_ = true;
};

class TButton : public TControl {
public:
    void SetProperty(const std::string& name, const FormValue& value) override;
    bool IsDefault() const { return default_; }
    bool IsCancel() const { return cancel_; }
    int ModalResult() const { return modalResult_; }
    // Presses the button: sets the form's modal result, then fires OnClick.
    void Click();
    void Notify(WORD code) override;
    // Enter presses the button that wears the default frame, Esc the cancel
    // button.
    bool DialogKey(WPARAM key, const TControl* focused) override;
    void FocusChanged(const TControl* focused) override;

    TNotifyEvent OnClick;

protected:
    const wchar_t* WindowClass() const override { return L"BUTTON"; }
    DWORD Style() const override;

private:
    // The focused button is the one Enter presses, so it wears the default
    // frame; while no button has the focus, the default button does.
    bool WearsDefaultFrame(const TControl* focused) const;
    void ShowAsDefault(bool asDefault);

    bool default_ = false;
    bool cancel_ = false;
    int modalResult_ = 0;
};

class TCheckBox : public TControl {
public:
    void SetProperty(const std::string& name, const FormValue& value) override;
    bool Checked() const;
    void SetChecked(bool checked);

protected:
    const wchar_t* WindowClass() const override { return L"BUTTON"; }
    DWORD Style() const override { return BS_AUTOCHECKBOX | WS_TABSTOP; }
    void AfterCreate() override { SetChecked(checked_); }

private:
    bool checked_ = false;
};

// A framed, captioned container; the controls inside it are its children.
class TGroupBox : public TControl {
protected:
    const wchar_t* WindowClass() const override { return L"BUTTON"; }
    DWORD Style() const override { return BS_GROUPBOX | WS_CLIPSIBLINGS; }
    DWORD ExStyle() const override { return WS_EX_CONTROLPARENT; }
    void AfterCreate() override;
};

class TEdit : public TControl {
public:
    std::string Text() const { return Caption(); }
    void SetText(const std::string& text) { SetCaption(text); }
    // What the user types may need another font.
    void Notify(WORD code) override {
        if (code == EN_CHANGE) ApplyFont();
    }

protected:
    const wchar_t* WindowClass() const override { return L"EDIT"; }
    DWORD Style() const override { return WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL; }
    DWORD ExStyle() const override { return WS_EX_CLIENTEDGE; }
};

// A text whose accelerator moves the focus to another control.
class TStaticText : public TControl {
public:
    void SetProperty(const std::string& name, const FormValue& value) override;
    void Loaded() override;
    TControl* FocusTarget() const override { return focusControl_; }
    bool CanFocus() const override { return false; }

protected:
    const wchar_t* WindowClass() const override { return L"STATIC"; }
    DWORD Style() const override { return SS_LEFT; }

private:
    std::string focusControlName_;
    TControl* focusControl_ = nullptr;
};

}  // namespace vcl
