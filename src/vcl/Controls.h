// The base of every control: a real Win32 child window whose settings come
// from a form definition.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "FormReader.h"
#include "platform/Platform.h"

namespace vcl {

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TForm;

class TControl : public TObject {
public:
    TControl() = default;
    ~TControl() override;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    const std::string& Name() const { return name_; }
    HWND Handle() const { return handle_; }
    TControl* Parent() const { return parent_; }
    TForm* Form() const { return form_; }

    std::string Caption() const;
    void SetCaption(const std::string& text);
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
    void Setup(const std::string& name, TControl* parent, TForm& form);
    virtual void SetProperty(const std::string& name, const FormValue& value);
    void CreateHandle(HFONT font, int id);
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

protected:
    virtual const char* WindowClass() const = 0;
    virtual DWORD Style() const = 0;
    virtual DWORD ExStyle() const { return 0; }
    virtual void AfterCreate() {}
    // Runs after the caption has changed.
    virtual void TextChanged() {}
    void SetBounds(int left, int top, int width, int height);

private:
    std::string name_;
    std::string caption_;
    TControl* parent_ = nullptr;
    TForm* form_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    int tabOrder_ = -1;
    std::vector<std::string> anchors_{"akLeft", "akTop"};
    HWND handle_ = nullptr;
};

}  // namespace vcl
