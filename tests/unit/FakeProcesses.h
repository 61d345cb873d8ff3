// Running programs made up by a test, seen through the services table as the
// system's process list, module lists, windows and process handles show real
// ones: which programs run, what they have loaded, their windows, whether
// they end when asked to close. What they were asked, and how long the caller
// waited, is recorded.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace testing_support {

struct FakeProgram {
    DWORD processId;
    std::string mainProgram;             // full path
    std::vector<std::string> libraries;  // full paths of the libraries it has loaded
    std::string title;                   // its visible window's title; empty for a hidden window alone
    bool closes;                         // ends when asked to close, while it is waited for
    std::vector<std::string> holds;      // files it holds open, without sharing writes, until it ends
    std::string openBox;                 // the title of a box of its own that is open (its question), which
                                         // disables its windows; empty for none
};

class FakeProcesses {
public:
    explicit FakeProcesses(std::vector<FakeProgram> programs);
    ~FakeProcesses();
    FakeProcesses(const FakeProcesses&) = delete;
    FakeProcesses& operator=(const FakeProcesses&) = delete;

    // The process ids whose windows were sent WM_CLOSE, once per window.
    const std::vector<DWORD>& AskedToClose() const;
    // The process ids allowed to take the foreground, in turn.
    const std::vector<DWORD>& AllowedForeground() const;
    // Each wait's time limit, in milliseconds. The fake waits do not wait:
    // the programs asked to close that close end at once, the others never.
    const std::vector<DWORD>& Waits() const;
    // Whether the program, one of those made up, has ended.
    bool Ended(DWORD processId) const;
    // Runs action at the start of each wait, with the wait's number (from 0):
    // what happens meanwhile on this thread.
    void OnEachWait(std::function<void(int)> action);
};

}  // namespace testing_support
