// Shared by the tests of the folder chooser, its directory list and drive box,
// and the Browse button: reading a list box, acting on the controls as a
// user does, failing the current directory's changes, acting inside the
// chooser's modal loop, and the fixtures with their scratch folders.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "setup/FolderDlgs.h"
#include "setup/Main.h"
#include "vcl/Application.h"

namespace testing_support {

std::vector<std::string> ListItems(HWND list);
std::string SelectedItem(HWND list);
// The folders from the root down to a full path: "C:\", then one per name.
std::vector<std::string> Chain(const std::string& path);
std::string Upper(std::string text);
// Double-clicks an entry of a list box the way the mouse does.
void DoubleClick(HWND list, const std::string& entry);
// Chooses a drive in a drive box by typing its letter, as a user would.
void ChooseDrive(vcl::TDriveComboBox& box, char letter);

// Fails the current directory's changes with an error code.
class FailingSetCurrentDirectory {
public:
    explicit FailingSetCurrentDirectory(DWORD code);

private:
    static BOOL WINAPI Fail(LPCWSTR);
    static DWORD code_;
    platform::ScopedOverride<decltype(&::SetCurrentDirectoryW)> override_;
};

// Runs an action inside the folder chooser's modal loop once the chooser has
// been activated and its loop is idle; the action must end the loop. Counts
// how often a chooser was shown.
class WhenChooserShown {
public:
    explicit WhenChooserShown(std::function<void(TFolderDlg&)> action);
    ~WhenChooserShown();
    WhenChooserShown(const WhenChooserShown&) = delete;
    WhenChooserShown& operator=(const WhenChooserShown&) = delete;
    int Shown() const { return shown_; }

private:
    static LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam);
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD);

    static WhenChooserShown* current_;
    std::function<void(TFolderDlg&)> action_;
    HHOOK hook_ = nullptr;
    UINT_PTR timer_ = 0;
    int shown_ = 0;
};

// A scratch folder with the sub-folders Alpha, beta and Gamma\Inner, made the
// current directory; the current directory is restored afterwards.
class FolderChooser : public ::testing::Test {
protected:
    FolderChooser();
    // A new chooser whose list counts its changes in `changes`.
    std::unique_ptr<TFolderDlg> NewChooser();

    TempDir dir;
    CurrentDirectoryGuard restoreCurrentDirectory;
    int changes = 0;
};

// The setup window shown; Browse clicks its button with the focus on it, as a
// mouse click leaves it.
class BrowseButton : public FolderChooser {
protected:
    BrowseButton();
    void Browse(const std::string& destination);

    MessageBoxRecorder boxes;
    TSetupWnd wnd{*vcl::Application};
};

}  // namespace testing_support
