// The base of every control: a real Win32 child window whose settings come
// from a form definition.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "FormReader.h"
#include "Graphics.h"
#include "platform/Platform.h"

namespace vcl {

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TControl;

// What a control needs of the form it stands on; the form implements it.
class IParentForm {
public:
    virtual HWND Handle() const = 0;
    // The form's event handler of that name; raises EFormError for a name it
    // does not know.
    virtual TNotifyEvent EventHandler(const std::string& name) const = 0;
    // The form's control of that name; raises EFormError when there is none.
    virtual TControl& FindControl(const std::string& name) const = 0;
    virtual void SetModalResult(int result) = 0;
    // The fonts that draw the texts of the form's controls.
    virtual const TFormFont& Font() const = 0;
    // A length of the form's definition, laid out for 96 pixels per inch, in
    // pixels at the form's DPI.
    virtual int Scale(int length) const = 0;

protected:
    ~IParentForm() = default;
};

class TControl : public TObject {
public:
    TControl() = default;
    ~TControl() override;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    const std::string& Name() const { return name_; }
    HWND Handle() const { return handle_; }
    TControl* Parent() const { return parent_; }
    IParentForm* Form() const { return form_; }

    std::string Caption() const;
    void SetCaption(const std::string& text);
    // Position and size as the form's definition gives them, at 96 pixels per
    // inch; the window has them scaled to the form's DPI.
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Position in the tab order among the parent's controls; -1 when the
    // control never takes the focus.
    int TabOrder() const { return tabOrder_; }
    const std::vector<std::string>& Anchors() const { return anchors_; }
    bool Focused() const;
    void SetFocus();

    // Form-definition side: settings first, then the window.
    void Setup(const std::string& name, TControl* parent, IParentForm& form);
    virtual void SetProperty(const std::string& name, const FormValue& value);
    void CreateHandle(int id);
    // Runs once every control of the form exists.
    virtual void Loaded() {}

    // A WM_COMMAND notification from the control's window.
    virtual void Notify(WORD) {}
    // Paints one item of an owner-drawn window; false when it did not.
    virtual bool DrawItem(const DRAWITEMSTRUCT&) { return false; }
    // Whether a tab-order number makes sense for the control.
    virtual bool CanFocus() const { return true; }
    // The control that takes the focus in place of this one (accelerators).
    virtual TControl* FocusTarget() const { return nullptr; }
    // Enter or Esc pressed in the form, offered to each of its controls in
    // turn; focused is the control that has the focus, if any. True when the
    // control took the key.
    virtual bool DialogKey(WPARAM, const TControl*) { return false; }
    // The focus is now on focused, or on no control of the form.
    virtual void FocusChanged(const TControl*) {}
    // The form's DPI has changed: the window takes its place, size and font
    // at the new one.
    virtual void DpiChanged();

protected:
    virtual const wchar_t* WindowClass() const = 0;
    virtual DWORD Style() const = 0;
    virtual DWORD ExStyle() const { return 0; }
    virtual void AfterCreate() {}
    // Runs after the caption has changed.
    virtual void TextChanged() {}
    // Gives the window the font that draws its text.
    void ApplyFont();
    // Sizes the window in pixels, at its place.
    void SetPixelSize(int width, int height);

private:
    std::string name_;
    std::string caption_;
    TControl* parent_ = nullptr;
    IParentForm* form_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    int tabOrder_ = -1;
    std::vector<std::string> anchors_{"akLeft", "akTop"};
    HWND handle_ = nullptr;
};

// The text of a window (a caption, an edit's contents).
std::string WindowText(HWND window);

// Registers a window class of this program, once: its icon, the arrow cursor
// and the button-face background.
void RegisterWindowClass(const wchar_t* name, WNDPROC procedure);

}  // namespace vcl
