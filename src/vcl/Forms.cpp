/*
 * Turns a form definition stored as a resource into a live dialog window and handles its messages.
 * A derived form registers its fields and handlers through Bind and Event and then calls Load,
 * which sets the form's properties, creates the window and the controls, binds the fields and
 * fires OnCreate. From then on the system calls WindowProc, which finds the form through a pointer
 * kept in the window and passes the message to HandleMessage. Keys go through PreProcessMessage
 * before dispatch. Controls are matched to windows by searching controls_, which owns them in
 * order of creation.
 */
#include "Forms.h"

#include <algorithm>

#include "Classes.h"
#include "ControlClasses.h"
#include "SysUtils.h"

namespace vcl {

namespace {

// FromWindow recognises forms by this name too, so both uses must stay the same.
const wchar_t* const FormClass = L"TForm";
const DWORD FormStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
const DWORD FormExStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT;
// Ids count up from here in order of creation, clear of IDOK (1) and IDCANCEL (2), which the
// system's dialog keys send as commands.
const int FirstControlId = 100;

// Where a control stands in the tab order of its parent: controls that never
// take the focus come first, a text with an accelerator just before the
// control it focuses.
double TabPosition(const TControl& control) {
    // For an edit with tab order 3, its text gets 2.5, which falls after the control at 2 and
    // before the edit.
    if (control.TabOrder() >= 0) return control.TabOrder();
    if (control.FocusTarget()) return control.FocusTarget()->TabOrder() - 0.5;
    return -1;
}

// Only the control's own style bits count, so a visible control passes even while its form is
// still hidden.
bool IsFocusable(const TControl& control) {
    LONG style = GetWindowLongW(control.Handle(), GWL_STYLE);
    return (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// Focuses a control as Tab does: an edit's text is selected whole.
void FocusAsDialogKeysDo(HWND control) {
    if (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(control, EM_SETSEL, 0, -1);
    ::SetFocus(control);
}

}  // namespace

// ---------------------------------------------------------------- TForm

TForm::TForm(std::string resourceName, IFormOwner& owner) : resourceName_(std::move(resourceName)), owner_(owner) {}

// The controls go while the form's window still exists, because DestroyWindow would destroy their
// windows along with it. Messages sent during DestroyWindow still reach HandleMessage, which then
// finds no control.
TForm::~TForm() {
    controls_.clear();
    if (handle_) DestroyWindow(handle_);
}

// Null for a null window, a window of another class, or a form's window whose pointer is not
// stored yet. A class name too long for the buffer is cut to 15 characters and so cannot equal the
// form's.
TForm* TForm::FromWindow(HWND window) {
    wchar_t className[16] = {};
    if (!window || !GetClassNameW(window, className, 16)) return nullptr;
    if (lstrcmpW(className, FormClass) != 0) return nullptr;
    return reinterpret_cast<TForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Bind and Event must have been called before, since the names in the definition are looked up
// here. OnCreate comes last, when its handler can use the bound fields and the controls in their
// final tab order.
void TForm::Load() {
    TResourceBytes resource = LoadOwnResource(resourceName_.c_str());
    FormObject root = ReadFormDefinition(
        std::string(reinterpret_cast<const char*>(resource.data), resource.size));
    // The form's own properties come before its window, which is created from the caption, size
    // and font they set.
    for (const auto& property : root.properties) SetProperty(property.first, property.second);
    CreateWindowHandle();
    CreateControls(root, nullptr);
    BindFields();
    for (auto& control : controls_) control->Loaded();
    ArrangeTabOrder();
    if (onCreate_) onCreate_(this);
}

void TForm::SetProperty(const std::string& name, const FormValue& value) {
    // These properties are fixed by the code, for example in FormStyle, so a definition may only
    // name the value already in force; any other is an error rather than being ignored.
    auto require = [&](const char* only) {
        if (value.AsIdentifier(name) != only)
            throw EFormError(Format("Form property %s: only %s is supported", name.c_str(), only));
    };
    // A PixelsPerInch other than 96 fails its condition and ends in the final throw, because
    // lengths are scaled from 96.
    if (name == "Caption") caption_ = value.AsString(name);
    else if (name == "ClientWidth") clientWidth_ = value.AsInteger(name);
    else if (name == "ClientHeight") clientHeight_ = value.AsInteger(name);
    else if (name == "BorderStyle") require("bsDialog");
    else if (name == "Position") { require("poScreenCenter"); centred_ = true; }
    else if (name == "Color") require("clBtnFace");
    else if (name == "Font.Color") require("clWindowText");
    else if (name == "Font.Name") fontName_ = value.AsString(name);
    else if (name == "Font.Height") fontHeight_ = value.AsInteger(name);
    else if (name == "PixelsPerInch" && value.AsInteger(name) == DesignDpi) {}
    else if (name == "OnCreate") onCreate_ = EventHandler(value.AsIdentifier(name));
    else throw EFormError(Format("Unknown form property %s", name.c_str()));
}

void TForm::CreateWindowHandle() {
    RegisterWindowClass(FormClass, WindowProc);
    // The size passed here is provisional: the DPI is known only once the window exists, and
    // ApplyDpi then sets the outer size.
    handle_ = CreateWindowExW(FormExStyle, FormClass, platform::Wide(caption_).c_str(), FormStyle, CW_USEDEFAULT,
                              CW_USEDEFAULT, clientWidth_, clientHeight_, owner_.Handle(), nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    if (!handle_) throw EFormError("The form's window cannot be created");
    // Messages sent while the window is being created arrive before this pointer is stored, and
    // WindowProc leaves them to the default procedure.
    SetWindowLongPtrW(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ApplyDpi(platform::WindowDpi(handle_), nullptr);
}

void TForm::ApplyDpi(int dpi, const RECT* suggested) {
    // Set first, since Scale uses it for the font and the sizes below, and the controls may ask
    // for it in DpiChanged.
    dpi_ = dpi;
    // The controls leave the old font before it goes.
    std::unique_ptr<TFormFont> old = std::move(font_);
    font_ = std::make_unique<TFormFont>(fontName_, Scale(fontHeight_));
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font_->Face()), FALSE);
    // During Load there are no controls yet, so this matters only for a later change of DPI.
    for (auto& control : controls_) control->DpiChanged();
    if (suggested) {
        SetWindowPos(handle_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    // A client width of 400 at 144 DPI becomes 600 here; the frame is then added around it, which
    // can make left and top negative, so the size is taken as a difference.
    RECT frame = {0, 0, Scale(clientWidth_), Scale(clientHeight_)};
    platform::AdjustWindowRectForDpi(frame, FormStyle, FormExStyle, dpi_);
    SetWindowPos(handle_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Goes depth first, so a parent's window exists before its children are created. Properties are
// set before the handle is created, and the third control made, at any depth, gets id 102.
void TForm::CreateControls(const FormObject& object, TControl* parent) {
    for (const FormObject& child : object.children) {
        std::unique_ptr<TControl> control = NewControl(child.className);
        control->Setup(child.name, parent, *this);
        for (const auto& property : child.properties) control->SetProperty(property.first, property.second);
        control->CreateHandle(FirstControlId + static_cast<int>(controls_.size()));
        // The pointer stays valid when controls_ grows, as the vector moves only the owning
        // pointers, not the controls.
        TControl* created = control.get();
        controls_.push_back(std::move(control));
        CreateControls(child, created);
    }
}

void TForm::BindField(const char* name, void* field, FieldSetter set) { fields_.push_back({name, field, set}); }

void TForm::AddHandler(const char* name, TNotifyEvent handler) { handlers_.emplace_back(name, std::move(handler)); }

void TForm::BindFields() {
    // FindControl throws for a missing name; the setter returns false when the dynamic_cast fails,
    // having set the field to null.
    for (const FieldBinding& binding : fields_) {
        if (!binding.set(&FindControl(binding.name), binding.field))
            throw EFormError(Format("Control %s is not of the expected class", binding.name.c_str()));
    }
}

void TForm::ArrangeTabOrder() {
    // Each control goes after those of its position already placed, so that
    // equals keep their order of creation.
    std::vector<TControl*> ordered;
    // Positions 1, -1, 0.5, -1 in order of creation become -1, -1, 0.5, 1.
    for (auto& control : controls_)
        ordered.insert(std::upper_bound(ordered.begin(), ordered.end(), control.get(),
                                        [](const TControl* a, const TControl* b) { return TabPosition(*a) < TabPosition(*b); }),
                       control.get());
    // Each window goes to the bottom of its siblings' z-order in turn, so the
    // z-order, which the dialog keys follow, becomes the tab order.
    for (TControl* control : ordered)
        SetWindowPos(control->Handle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Walks the windows in z-order, not controls_, so the result is the order that ArrangeTabOrder set
// up.
std::vector<TControl*> TForm::TabOrderedControls() const {
    std::vector<TControl*> result;
    std::function<void(HWND)> collect = [&](HWND parent) {
        for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            TControl* control = ControlFromWindow(child);
            // Skipping a window skips all it contains as well.
            if (!control || control->TabOrder() < 0) continue;
            // Any child window makes a control a container here, and the container itself is then
            // not listed.
            if (GetWindow(child, GW_CHILD)) collect(child);
            else result.push_back(control);
        }
    };
    collect(handle_);
    return result;
}

TControl& TForm::FindControl(const std::string& name) const {
    for (auto& control : controls_)
        if (control->Name() == name) return *control;
    throw EFormError(Format("%s: no control named %s", resourceName_.c_str(), name.c_str()));
}

TNotifyEvent TForm::EventHandler(const std::string& name) const {
    for (const auto& handler : handlers_)
        if (handler.first == name) return handler.second;
    throw EFormError(Format("%s: unknown event handler %s", resourceName_.c_str(), name.c_str()));
}

// Compares handles exactly: the form's own window, or an inner window that a control made for
// itself, gives null.
TControl* TForm::ControlFromWindow(HWND window) const {
    for (auto& control : controls_)
        if (control->Handle() == window) return control.get();
    return nullptr;
}

TControl* TForm::ActiveControl() const { return ControlFromWindow(GetFocus()); }

std::string TForm::Caption() const { return WindowText(handle_); }

void TForm::SetCaption(const std::string& text) {
    caption_ = text;
    SetWindowTextW(handle_, platform::Wide(text).c_str());
}

void TForm::Show() {
    // Centres on the primary display at every showing: a form 600 wide on a screen of 1920 goes to
    // 660.
    if (centred_) {
        RECT frame;
        GetWindowRect(handle_, &frame);
        int width = frame.right - frame.left, height = frame.bottom - frame.top;
        SetWindowPos(handle_, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                     (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    ShowWindow(handle_, SW_SHOW);
    SetForegroundWindow(handle_);
}

void TForm::Hide() { ShowWindow(handle_, SW_HIDE); }

void TForm::Close() {
    if (modal_) {
        // A result already set is kept. A modal form is not hidden here, as the owner's loop does
        // that once it sees the result.
        if (modalResult_ == mrNone) modalResult_ = mrCancel;
        return;
    }
    Hide();
    owner_.FormClosed(*this);
}

int TForm::ShowModal() {
    // Clears the result of an earlier showing, which would otherwise end the loop at once. The
    // result can still be mrNone on return if the program ended.
    modalResult_ = mrNone;
    modal_ = true;
    owner_.RunModalLoop(*this);
    modal_ = false;
    return modalResult_;
}

// Enter and Esc are offered to the controls first, because IsDialogMessageW would turn them into
// commands with dialog ids.
bool TForm::PreProcessMessage(MSG& msg) { return HandleDialogKey(msg) || IsDialogMessageW(handle_, &msg); }

bool TForm::HandleDialogKey(const MSG& msg) {
    if (msg.message != WM_KEYDOWN || (msg.wParam != VK_RETURN && msg.wParam != VK_ESCAPE)) return false;
    HWND focus = GetFocus();
    MSG copy = msg;
    // A focused control that wants the key, such as a multi-line edit taking Enter, keeps it. The
    // message is passed as a copy since the parameter is not const.
    if (focus && (SendMessageW(focus, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&copy)) &
                  (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)))
        return false;
    const TControl* focused = ControlFromWindow(focus);
    for (auto& control : controls_)
        if (control->DialogKey(msg.wParam, focused)) return true;
    return false;
}

void TForm::NotifyFocus() {
    const TControl* focused = ActiveControl();
    for (auto& control : controls_) control->FocusChanged(focused);
}

void TForm::FocusOnActivate(bool active) {
    if (!active) {
        HWND focus = GetFocus();
        // Focus outside the form leaves the previously remembered window in place.
        if (focus && IsChild(handle_, focus)) lastFocus_ = focus;
        return;
    }
    TControl* remembered = ControlFromWindow(lastFocus_);
    // The remembered control may have been hidden or disabled since, or there may be none yet; the
    // first focusable control in tab order then takes the focus.
    if (remembered && IsFocusable(*remembered)) {
        remembered->SetFocus();
        return;
    }
    for (TControl* control : TabOrderedControls()) {
        if (IsFocusable(*control)) {
            FocusAsDialogKeysDo(control->Handle());
            return;
        }
    }
}

LRESULT CALLBACK TForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TForm* form = FromWindow(window);
    // While the window is being created, handle_ is not yet set and the default procedure must
    // answer.
    if (!form || form->handle_ != window) return DefWindowProcW(window, message, wParam, lParam);
    try {
        return form->HandleMessage(message, wParam, lParam);
    } catch (const std::exception& error) {
        // An exception must not unwind through the system's code that called this procedure, so it
        // ends here and is shown by the owner.
        form->owner_.ShowException(error);
        return 0;
    }
}

LRESULT TForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        // Commands without a control's window, where lParam is zero, go on to the default
        // procedure.
        if (TControl* control = ControlFromWindow(reinterpret_cast<HWND>(lParam))) {
            control->Notify(HIWORD(wParam));
            return 0;
        }
        break;
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        TControl* control = ControlFromWindow(item.hwndItem);
        if (control && control->DrawItem(item)) return TRUE;
        break;
    }
    case WM_NEXTDLGCTL: {
        // Sent by the dialog keys, e.g. for a text's accelerator: the window
        // given, or the next or previous one in tab order, takes the focus.
        HWND target = lParam ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(handle_, GetFocus(), wParam != 0);
        if (target) FocusAsDialogKeysDo(target);
        return 0;
    }
    case WM_ACTIVATE:
        // The default procedure is not called, as it would give the focus to the form's own
        // window.
        FocusOnActivate(LOWORD(wParam) != WA_INACTIVE);
        return 0;
    case WM_DPICHANGED:
        // The window moved to a display of another DPI: laid out again from
        // the definition, in the rectangle that the system suggests.
        ApplyDpi(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_CLOSE:
        // The default procedure would destroy the window; here it is kept until the destructor, so
        // the form can be shown again.
        Close();
        return 0;
    }
    return DefWindowProcW(handle_, message, wParam, lParam);
}

}  // namespace vcl
