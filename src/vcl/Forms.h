// Forms built from form definitions: their windows, their controls, their
// event handlers bound by name, the dialog keys and modal showing.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Controls.h"
#include "Graphics.h"

namespace vcl {

enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

class TForm;

// What a form needs of the application object that owns it.
class IFormOwner {
public:
    // The window that owns the form's window.
    virtual HWND Handle() const = 0;
    // Shows the form with the program's other windows disabled and dispatches
    // messages until the form has a modal result or the program ends; then
    // the other windows take input again and the form is hidden.
    virtual void RunModalLoop(TForm& form) = 0;
    // The display of an error that left one of the form's event handlers.
    virtual void ShowException(const std::exception& error) = 0;
    // The form has been closed, which ends the program when it is the main
    // form.
    virtual void FormClosed(const TForm& form) = 0;

protected:
    ~IFormOwner() = default;
};

class TForm : public TObject, public IParentForm {
public:
    ~TForm() override;
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    HWND Handle() const override { return handle_; }
    std::string Caption() const;
    void SetCaption(const std::string& text);
    // The client area as the definition gives it, at 96 pixels per inch.
    int ClientWidth() const { return clientWidth_; }
    int ClientHeight() const { return clientHeight_; }

    TControl& FindControl(const std::string& name) const override;
    const TFormFont& Font() const override { return *font_; }
    int Scale(int length) const override { return MulDiv(length, dpi_, DesignDpi); }
    int Dpi() const { return dpi_; }
    TNotifyEvent EventHandler(const std::string& name) const override;
    // The controls in tab order, containers' contents in place of them.
    std::vector<TControl*> TabOrderedControls() const;
    TControl* ActiveControl() const;

    void Show();
    void Hide();
    // Closes the form: a modal form ends with mrCancel unless a result is
    // set; any other form is hidden and its owner told.
    void Close();
    int ShowModal();
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int result) override { modalResult_ = result; }

    // Takes a message for the form or one of its controls before it is
    // dispatched, as a dialog does: Enter and Esc, Tab and accelerators.
    // False when the message is to be dispatched as usual.
    bool PreProcessMessage(MSG& msg);
    // Tells every control where the focus is now (a button then wears the
    // default frame or not).
    void NotifyFocus();

    static TForm* FromWindow(HWND window);

protected:
    // The owner's window owns the form's.
    TForm(std::string resourceName, IFormOwner& owner);

    template <class T>
    void Bind(const char* name, T*& field) {
        BindField(name, &field, [](TControl* control, void* bound) {
            return (*static_cast<T**>(bound) = dynamic_cast<T*>(control)) != nullptr;
        });
    }

    template <class F>
    void Event(const char* name, void (F::*method)(TObject*)) {
        AddHandler(name, [this, method](TObject* sender) { (static_cast<F*>(this)->*method)(sender); });
    }

    // Builds the window and its controls from the form definition, binds the
    // fields, then fires OnCreate.
    void Load();

private:
    // Points the field at the control when it is of the field's class; false
    // when not.
    using FieldSetter = bool (*)(TControl* control, void* field);
    struct FieldBinding {
        std::string name;
        void* field;
        FieldSetter set;
    };

    void BindField(const char* name, void* field, FieldSetter set);
    void AddHandler(const char* name, TNotifyEvent handler);
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void SetProperty(const std::string& name, const FormValue& value);
    void CreateWindowHandle();
    // Lays the form out at a DPI, from its definition: the window takes the
    // rectangle given, or keeps its place with its new size.
    void ApplyDpi(int dpi, const RECT* suggested);
    void CreateControls(const FormObject& object, TControl* parent);
    void BindFields();
    void ArrangeTabOrder();
    void FocusOnActivate(bool active);
    bool HandleDialogKey(const MSG& msg);
    TControl* ControlFromWindow(HWND window) const;

    std::string resourceName_;
    IFormOwner& owner_;
    HWND handle_ = nullptr;
    static constexpr int DesignDpi = 96;
    int dpi_ = DesignDpi;
    std::unique_ptr<TFormFont> font_;
    std::string caption_;
    int clientWidth_ = 0, clientHeight_ = 0;
    bool centred_ = false;
    std::string fontName_ = "MS Sans Serif";
    int fontHeight_ = -11;
    TNotifyEvent onCreate_;
    std::vector<std::unique_ptr<TControl>> controls_;
    // By name, in the order bound (a few each: a list costs less than a map).
    std::vector<std::pair<std::string, TNotifyEvent>> handlers_;
    std::vector<FieldBinding> fields_;
    int modalResult_ = mrNone;
    bool modal_ = false;
    HWND lastFocus_ = nullptr;
};

}  // namespace vcl
