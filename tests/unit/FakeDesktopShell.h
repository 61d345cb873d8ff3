// A stand-in for the shell that runs the desktop, reached as a program is
// started through it: the shell windows object that CoCreateInstance hands
// out, the desktop's window among them, its top-level browser, the browser's
// active view, the view's background folder view and that view's application,
// whose ShellExecute records what it was asked to start. Each step answers
// only when asked as the shell expects; any one can be made to fail. Every
// reference the stand-in hands out is counted.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace testing_support {

// The steps of the way to the desktop's shell, in order; None fails none.
enum class ShellStep {
    None,
    Create,           // CoCreateInstance of the shell windows object
    FindWindow,       // no window shows the desktop
    ServiceProvider,  // the desktop's window offers no services
    Browser,          // no top-level browser
    View,             // no active view
    Background,       // no background object
    FolderView,       // the background is no folder view
    Application,      // no application object
    ShellDispatch,    // the application is not the shell's
    Execute,          // ShellExecute fails
};

// One ShellExecute as the application received it.
struct ShellExecution {
    std::string file;
    VARTYPE argumentsType;
    std::string directory;
    VARTYPE operationType;
    int show;
};

// Answers CoCreateInstance for the shell windows object for its lifetime
// (other objects are created as usual); one made inside another's lifetime
// stands in until it goes, then the other again.
class FakeDesktopShell {
public:
    explicit FakeDesktopShell(ShellStep failing = ShellStep::None);
    ~FakeDesktopShell();
    FakeDesktopShell(const FakeDesktopShell&) = delete;
    FakeDesktopShell& operator=(const FakeDesktopShell&) = delete;

    const std::vector<ShellExecution>& Executions() const;
    // Runs an action at each ShellExecute, as it is received.
    void OnExecute(std::function<void()> action);
    // References handed out and not released.
    int HeldReferences() const;

private:
    platform::ScopedOverride<decltype(&::CoCreateInstance)> create_;
};

}  // namespace testing_support
