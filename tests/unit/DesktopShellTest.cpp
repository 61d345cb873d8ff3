// Starting a program as the desktop's user: through the shell that runs the
// desktop when every step of the way to it answers, else as a process of
// this one, as before; every reference taken on the way is given back.
#include <gtest/gtest.h>

#include "FakeDesktopShell.h"
#include "TestSupport.h"
#include "vcl/DesktopShell.h"

using namespace testing_support;

namespace {

// The directory guard is declared after the folder and so destroyed before it: the current
// directory has left the scratch folder by the time that is removed.
class StartAsDesktopUser : public testing::Test {
protected:
    void SetUp() override { EnterDirectory(folder_.Path()); }

    // The quotes keep a path with spaces in one piece as a command line.
    const std::string program_ = "\"C:\\Program Files\\Orvantis 2.0\\Orvantis.exe\"";
    TempDir folder_;
    CurrentDirectoryGuard directory_;
    ProcessStartRecorder starts_;
};

}  // namespace

TEST_F(StartAsDesktopUser, AsksTheDesktopsShellWhenItAnswers) {
    // With no failing step given, the fake answers the whole way; it has to be in place before the
    // call.
    FakeDesktopShell shell;

    vcl::StartAsDesktopUser(program_, SW_SHOW);

    // Stops the test here if nothing was executed, as the next line takes the first entry.
    ASSERT_EQ(shell.Executions().size(), 1u);
    const ShellExecution& execution = shell.Executions()[0];
    EXPECT_EQ(execution.file, program_) << "quoted, as the command line was";
    EXPECT_EQ(execution.argumentsType, VT_EMPTY) << "no arguments";
    EXPECT_EQ(execution.directory, folder_.Path()) << "in this process's current directory";
    EXPECT_EQ(execution.operationType, VT_EMPTY) << "the default verb";
    EXPECT_EQ(execution.show, SW_SHOW);
    EXPECT_TRUE(starts_.Starts().empty()) << "no process of the installer's own";
    EXPECT_EQ(shell.HeldReferences(), 0);
}

// Each case breaks one step, in the order they are taken, so the references already held differ
// from case to case. The program must start all the same, even when the shell was reached and then
// refused.
TEST_F(StartAsDesktopUser, StartsTheProgramItselfWhenAStepOfTheWayFails) {
    const struct {
        const char* why;
        ShellStep failing;
    } cases[] = {
        {"the shell windows object cannot be created", ShellStep::Create},
        {"no window shows the desktop", ShellStep::FindWindow},
        {"the desktop's window offers no services", ShellStep::ServiceProvider},
        {"there is no top-level browser", ShellStep::Browser},
        {"the browser has no active view", ShellStep::View},
        {"the view has no background object", ShellStep::Background},
        {"the background is no folder view", ShellStep::FolderView},
        {"the folder view gives no application", ShellStep::Application},
        {"the application is not the shell's", ShellStep::ShellDispatch},
        {"the shell refuses to start it", ShellStep::Execute},
    };
    for (const auto& c : cases) {
        // The recorder belongs to the fixture and would otherwise still hold the previous case's
        // start.
        starts_.Clear();
        FakeDesktopShell shell(c.failing);

        vcl::StartAsDesktopUser(program_, SW_SHOW);

        // Comparing the whole list also rules out a second start; show=5 is SW_SHOW, passed on
        // unchanged.
        EXPECT_EQ(starts_.Starts(), std::vector<std::string>{program_ + " show=5"}) << c.why;
        EXPECT_EQ(shell.HeldReferences(), 0) << c.why << ": every reference given back";
    }
}
