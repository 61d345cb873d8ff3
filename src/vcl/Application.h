// The application object: it owns the forms, carries the program's title and
// taskbar button, runs the message loops (the main one and those of modal
// states) and shows the errors that leave event handlers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Forms.h"

namespace vcl {

// Disables the thread's other windows while a modal window is shown, and
// gives the activation back to the window that had it.
class TaskWindowsDisabler {
public:
    explicit TaskWindowsDisabler(HWND except);
    ~TaskWindowsDisabler();
    TaskWindowsDisabler(const TaskWindowsDisabler&) = delete;
    TaskWindowsDisabler& operator=(const TaskWindowsDisabler&) = delete;

private:
    std::vector<HWND> disabled_;
    HWND active_;
};

class TApplication : public TObject, public IFormOwner {
public:
    // Also opens COM for this thread, closed again at the end.
    TApplication();
    ~TApplication() override;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // The hidden window that owns the forms and carries the title.
    HWND Handle() const override { return handle_; }
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title);

    // Creates a form the application owns; the first one is the main form.
    template <class T>
    T* CreateForm() {
        auto form = std::make_unique<T>(*this);
        T* created = form.get();
        if (!mainForm_) mainForm_ = created;
        forms_.push_back(std::move(form));
        return created;
    }
    TForm* MainForm() const { return mainForm_; }

    // Shows the main form and dispatches messages until Terminate.
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Dispatches what is waiting, without blocking.
    void ProcessMessages();
    // Waits for one message and dispatches it; false once the loop must end.
    bool HandleMessage();
    void RunModalLoop(TForm& form) override;
    // The default error display.
    void ShowException(const std::exception& error) override;
    void FormClosed(const TForm& form) override;
    // A message box owned by the application and captioned with its title,
    // during which the program's other windows take no input.
    int ShowMessageBox(const std::string& text, UINT flags);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Dispatch(MSG& msg);

    HWND handle_ = nullptr;
    std::string title_;
    bool comInitialized_ = false;
    bool terminated_ = false;
    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
};

// The one application object of the program, while it exists.
extern TApplication* Application;

}  // namespace vcl
