#include "Application.h"

#include "SysUtils.h"

namespace vcl {

TApplication* Application = nullptr;

namespace {

const wchar_t* const ApplicationClass = L"TApplication";

struct DisableContext {
    HWND except;
    std::vector<HWND>* disabled;
};

BOOL CALLBACK DisableTaskWindow(HWND window, LPARAM parameter) {
    auto* context = reinterpret_cast<DisableContext*>(parameter);
    if (window != context->except && IsWindowVisible(window) && IsWindowEnabled(window)) {
        EnableWindow(window, FALSE);
        context->disabled->push_back(window);
    }
    return TRUE;
}

}  // namespace

TaskWindowsDisabler::TaskWindowsDisabler(HWND except) : active_(GetActiveWindow()) {
    DisableContext context{except, &disabled_};
    EnumThreadWindows(GetCurrentThreadId(), DisableTaskWindow, reinterpret_cast<LPARAM>(&context));
}

TaskWindowsDisabler::~TaskWindowsDisabler() {
    for (HWND window : disabled_)
        if (IsWindow(window)) EnableWindow(window, TRUE);
    if (active_ && IsWindow(active_) && IsWindowVisible(active_)) SetActiveWindow(active_);
}

TApplication::TApplication() {
    comInitialized_ = SUCCEEDED(platform::services().CoInitialize(nullptr));
    RegisterWindowClass(ApplicationClass, WindowProc);
    handle_ = CreateWindowExW(0, ApplicationClass, L"", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                              GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                              nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    Application = this;
}

TApplication::~TApplication() {
    forms_.clear();
    if (handle_) DestroyWindow(handle_);
    if (comInitialized_) platform::services().CoUninitialize();
    Application = nullptr;
}

LRESULT CALLBACK TApplication::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The taskbar button's Close reaches this window. It closes the main form
    // as the form's own close button does, rather than destroying the windows
    // and leaving the message loop running. While a modal window is shown,
    // the window is disabled and a Close is ignored, as for any disabled
    // window: the modal window is closed first.
    if (message == WM_CLOSE) {
        if (Application && Application->handle_ == window && Application->mainForm_ && IsWindowEnabled(window))
            Application->mainForm_->Close();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void TApplication::SetTitle(const std::string& title) {
    title_ = title;
    SetWindowTextW(handle_, platform::Wide(title).c_str());
}

void TApplication::Run() {
    ShowWindow(handle_, SW_SHOWNOACTIVATE);
    if (mainForm_) mainForm_->Show();
    while (!terminated_ && HandleMessage()) {
    }
}

void TApplication::Terminate() {
    terminated_ = true;
    PostQuitMessage(0);
}

bool TApplication::HandleMessage() {
    MSG msg;
    const BOOL result = platform::services().GetMessageW(&msg, nullptr, 0, 0);
    if (result > 0) {
        Dispatch(msg);
        return true;
    }
    // WM_QUIT ends this loop and, posted again, every loop around it. A
    // failure ends them too; the message is not filled in then.
    PostQuitMessage(result == 0 ? static_cast<int>(msg.wParam) : 0);
    return false;
}

void TApplication::ProcessMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        Dispatch(msg);
    }
}

void TApplication::RunModalLoop(TForm& form) {
    {
        TaskWindowsDisabler disabler(form.Handle());
        form.Show();
        while (form.ModalResult() == mrNone && HandleMessage()) {
        }
    }
    // Hidden only once the other windows are enabled and the activation is
    // back with them, so that it does not pass to another program.
    form.Hide();
}

void TApplication::FormClosed(const TForm& form) {
    if (&form == mainForm_) Terminate();
}

void TApplication::Dispatch(MSG& msg) {
    try {
        TForm* form = TForm::FromWindow(GetAncestor(msg.hwnd, GA_ROOT));
        if (!form || !form->PreProcessMessage(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // However the message moved the focus (the dialog keys move default
        // frames by rules of their own), the controls follow it. The form is
        // looked up again: the message may have destroyed it.
        if (TForm* after = TForm::FromWindow(GetAncestor(msg.hwnd, GA_ROOT))) after->NotifyFocus();
    } catch (const std::exception& error) {
        ShowException(error);
    }
}

void TApplication::ShowException(const std::exception& error) {
    auto* vclError = dynamic_cast<const Exception*>(&error);
    std::string text = vclError ? vclError->Message() : error.what();
    // A message that ends in a letter or a digit gets its full stop; one that
    // ends in a character at or before the full stop in the code table (an
    // apostrophe, a bracket, a full stop of its own) is shown as it stands.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    ShowMessageBox(text, MB_OK | MB_ICONERROR);
}

int TApplication::ShowMessageBox(const std::string& text, UINT flags) {
    TaskWindowsDisabler disabler(nullptr);
    return platform::services().MessageBoxW(handle_, platform::Wide(text).c_str(), platform::Wide(title_).c_str(),
                                            flags);
}

}  // namespace vcl
