#include "StdCtrls.h"

#include <algorithm>

#include "SysUtils.h"
#include "platform/Handles.h"

namespace vcl {

void TLabel::SetProperty(const std::string& name, const FormValue& value) {
    if (name == "AutoSize") autoSize_ = value.AsBoolean(name);
    else if (name == "ShowAccelChar") showAccelChar_ = value.AsBoolean(name);
    else TControl::SetProperty(name, value);
}

bool TLabel::DrawItem(const DRAWITEMSTRUCT& item) {
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, GetSysColor(COLOR_WINDOWTEXT));
    Form()->Font().Draw(item.hDC, item.rcItem, Caption(), TextFormat());
    return true;
}

void TLabel::TextChanged() {
    FitToText();
    if (Handle()) InvalidateRect(Handle(), nullptr, TRUE);
}

// An autosized label takes its text's size. A label of a fixed size keeps its
// width, and is as tall as its text's line where that is taller than the
// label: a face of another script may set its marks below the form face's line
// (Thai and Devanagari vowel signs), which a label of the form face's height
// would cut off.
void TLabel::FitToText() {
    if (!Handle()) return;
    const std::string text = Caption();
    SIZE extent;
    {
        platform::WindowDC dc(Handle());
        extent = Form()->Font().Extent(dc.Get(), text, TextFormat());
    }
    if (autoSize_)
        SetPixelSize(extent.cx, extent.cy);
    else
        SetPixelSize(Form()->Scale(Width()), std::max(Form()->Scale(Height()), static_cast<int>(extent.cy)));
}

void TButton::SetProperty(const std::string& name, const FormValue& value) {
    if (name == "Default") default_ = value.AsBoolean(name);
    else if (name == "Cancel") cancel_ = value.AsBoolean(name);
    else if (name == "ModalResult") modalResult_ = value.AsInteger(name);
    else if (name == "OnClick") OnClick = Form()->EventHandler(value.AsIdentifier(name));
    else TControl::SetProperty(name, value);
}

DWORD TButton::Style() const { return WS_TABSTOP | (default_ ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON); }

void TButton::ShowAsDefault(bool asDefault) {
    const LONG style = asDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    if ((GetWindowLongW(Handle(), GWL_STYLE) & BS_TYPEMASK) != style)
        SendMessageW(Handle(), BM_SETSTYLE, static_cast<WPARAM>(style), TRUE);
}

void TButton::Click() {
    if (modalResult_ != 0) Form()->SetModalResult(modalResult_);
    if (OnClick) OnClick(this);
}

void TButton::Notify(WORD code) {
    if (code == BN_CLICKED) Click();
}

bool TButton::WearsDefaultFrame(const TControl* focused) const {
    return focused == this || (default_ && !dynamic_cast<const TButton*>(focused));
}

bool TButton::DialogKey(WPARAM key, const TControl* focused) {
    const bool pressed = key == VK_RETURN ? WearsDefaultFrame(focused) : key == VK_ESCAPE && cancel_;
    if (!pressed || !IsWindowEnabled(Handle())) return false;
    Click();
    return true;
}

void TButton::FocusChanged(const TControl* focused) { ShowAsDefault(WearsDefaultFrame(focused)); }

void TCheckBox::SetProperty(const std::string& name, const FormValue& value) {
    if (name == "Checked") checked_ = value.AsBoolean(name);
    else TControl::SetProperty(name, value);
}

bool TCheckBox::Checked() const {
    return Handle() ? SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED : checked_;
}

void TCheckBox::SetChecked(bool checked) {
    checked_ = checked;
    if (Handle()) SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

namespace {

// The group box's own window procedure, kept to pass on what it does not forward.
const wchar_t* const GroupBoxProcProperty = L"vcl.GroupBoxProc";

// Notifications, colour and drawing requests of the controls inside a group
// box go on to the form, as they would from controls placed on it directly.
LRESULT CALLBACK GroupBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto original = reinterpret_cast<WNDPROC>(GetPropW(window, GroupBoxProcProperty));
    switch (message) {
    case WM_COMMAND:
    case WM_DRAWITEM:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
        return SendMessageW(GetParent(window), message, wParam, lParam);
    case WM_ERASEBKGND: {
        RECT area;
        GetClientRect(window, &area);
        FillRect(reinterpret_cast<HDC>(wParam), &area, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    case WM_NCDESTROY:
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        RemovePropW(window, GroupBoxProcProperty);
        break;
    }
    return CallWindowProcW(original, window, message, wParam, lParam);
}

}  // namespace

void TGroupBox::AfterCreate() {
    LONG_PTR original = SetWindowLongPtrW(Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GroupBoxProc));
    SetPropW(Handle(), GroupBoxProcProperty, reinterpret_cast<HANDLE>(original));
}

void TStaticText::SetProperty(const std::string& name, const FormValue& value) {
    if (name == "FocusControl") focusControlName_ = value.AsIdentifier(name);
    else TControl::SetProperty(name, value);
}

void TStaticText::Loaded() {
    if (!focusControlName_.empty()) focusControl_ = &Form()->FindControl(focusControlName_);
}

}  // namespace vcl
