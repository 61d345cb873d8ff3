/*
 * Connects control objects to their Windows counterparts. Setup supplies the parent and form,
 * SetProperty fills plain fields, and CreateHandle then builds the window from them, so the calls
 * must come in that order and a parent's window before its children's. Positions and sizes are
 * kept unscaled and pass through the form's Scale on their way to the window.
 */
#include "Controls.h"

#include "SysUtils.h"

namespace vcl {

namespace {

// The program's icon resource, shown in the title bars and on the taskbar.
const wchar_t* const ApplicationIcon = L"MAINICON";

}  // namespace

void RegisterWindowClass(const wchar_t* name, WNDPROC procedure) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    // A class already registered is left as it is, so repeated calls with one name are harmless.
    if (GetClassInfoExW(GetModuleHandleW(nullptr), name, &windowClass)) return;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hIcon = LoadIconW(windowClass.hInstance, ApplicationIcon);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // Windows takes a system colour as a brush only with 1 added, which keeps colour 0 apart from
    // a null brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = name;
    RegisterClassExW(&windowClass);
}

std::string WindowText(HWND window) {
    // One more for the terminating null; the reported length may exceed the real one, so the count
    // copied decides below.
    std::vector<wchar_t> text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    const int length = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    return platform::Utf8(text.data(), static_cast<size_t>(length > 0 ? length : 0));
}

TControl::~TControl() {
    if (handle_) DestroyWindow(handle_);
}

// Once the window exists its own text counts, since the user may have changed it and caption_
// would be out of date.
std::string TControl::Caption() const { return handle_ ? WindowText(handle_) : caption_; }

void TControl::SetCaption(const std::string& text) {
    caption_ = text;
    if (handle_) {
        SetWindowTextW(handle_, platform::Wide(text).c_str());
        // The font is chosen by the text, so new text may need another one.
        ApplyFont();
    }
    TextChanged();
}

bool TControl::Focused() const { return handle_ && GetFocus() == handle_; }

void TControl::SetFocus() {
    if (handle_) ::SetFocus(handle_);
}

void TControl::Setup(const std::string& name, TControl* parent, IParentForm& form) {
    name_ = name;
    parent_ = parent;
    form_ = &form;
}

// TabOrder on a control that cannot take the focus, or Anchors that is not a set, falls through to
// the unknown property error.
void TControl::SetProperty(const std::string& name, const FormValue& value) {
    if (name == "Left") left_ = value.AsInteger(name);
    else if (name == "Top") top_ = value.AsInteger(name);
    else if (name == "Width") width_ = value.AsInteger(name);
    else if (name == "Height") height_ = value.AsInteger(name);
    else if (name == "Caption" || name == "Text") caption_ = value.AsString(name);
    else if (name == "Anchors" && value.kind == FormValue::Kind::Set) anchors_ = value.items;
    else if (name == "TabOrder" && CanFocus()) tabOrder_ = value.AsInteger(name);
    else throw EFormError(Format("%s: unknown property %s", name_.c_str(), name.c_str()));
}

void TControl::CreateHandle(int id) {
    HWND parentWindow = parent_ ? parent_->Handle() : form_->Handle();
    handle_ = CreateWindowExW(ExStyle(), WindowClass(), platform::Wide(caption_).c_str(), WS_CHILD | WS_VISIBLE | Style(),
                              form_->Scale(left_), form_->Scale(top_), form_->Scale(width_), form_->Scale(height_),
                              parentWindow, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                              GetModuleHandleW(nullptr), nullptr);
    if (!handle_) throw EFormError(Format("%s: the window cannot be created", name_.c_str()));
    ApplyFont();
    AfterCreate();
}

void TControl::ApplyFont() {
    const HFONT font = form_->Font().For(Caption());
    // WM_SETFONT is sent only for a different font, which spares a needless redraw.
    if (reinterpret_cast<HFONT>(SendMessageW(handle_, WM_GETFONT, 0, 0)) != font)
        SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

// Width and height are already in pixels, unlike left_ and top_, so callers scale them first, as
// DpiChanged does.
void TControl::SetPixelSize(int width, int height) {
    if (handle_) MoveWindow(handle_, form_->Scale(left_), form_->Scale(top_), width, height, TRUE);
}

void TControl::DpiChanged() {
    SetPixelSize(form_->Scale(width_), form_->Scale(height_));
    ApplyFont();
}

}  // namespace vcl
