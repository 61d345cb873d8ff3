// Install with destinations around the system's path limit: a file whose
// path would pass 259 UTF-16 units (a member, a staging file, the shortcuts'
// target, the uninstaller) makes the destination unusable before anything is
// written. Folder names in a script whose characters take three bytes in
// UTF-8, so that units and bytes differ.
#include <gtest/gtest.h>

#include <algorithm>

#include "Product.h"
#include "TestSupport.h"
#include "setup/Main.h"
#include "vcl/Application.h"

using namespace testing_support;
using namespace vcl;

namespace {

const char* const ProductKey = PRODUCT_REG_KEY;
const char* const UninstallKey = UNINSTALL_REG_KEY;
const char* const Members[] = {MAIN_EXE_NAME, HOOK_DLL_NAME, UNINSTALLER_NAME};

std::string LinkIn(int folderId) { return ShellFolder(folderId) + "\\" PRODUCT_NAME ".lnk"; }

void ClearProduct() {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, ProductKey);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, UninstallKey);
    for (int id : {CSIDL_STARTUP, CSIDL_STARTMENU}) DeleteFileW(platform::Wide(LinkIn(id)).c_str());
}

// A path of the given length in UTF-16 units: below base, folders of "山"
// (three bytes each in UTF-8), each short enough for a Unix file name.
std::string PathOfLength(const std::string& base, std::size_t units) {
    std::string path = base;
    for (std::size_t length = platform::Wide(base).size(); length < units;) {
        const std::size_t left = units - length;
        const std::size_t name = left <= 81 ? left - 1 : std::min<std::size_t>(80, left - 3);
        path += "\\";
        for (std::size_t i = 0; i < name; ++i) path += "山";
        length += name + 1;
    }
    return path;
}

class DestinationLength : public testing::Test {
protected:
    DestinationLength() { ClearProduct(); }
    ~DestinationLength() override { ClearProduct(); }

    MessageBoxRecorder boxes_;
    CurrentDirectoryGuard restoreCurrentDirectory_;
    TempDir temp_;
};

}  // namespace

// The longest names written into the destination have 13 units: a destination
// of 245 units ends them at 259, the last length that installs. The limit
// holds for the path as written and as resolved. (A relative destination's
// first folder is taken to exist, as a drive is.)
TEST_F(DestinationLength, InstallsUpToTheLimitAndRefusesPastItWithNothingWritten) {
    for (const char* name : {"relative", "deep"}) MakeDirectory(temp_ / name);
    const std::string relative = temp_ / "relative";
    // 246 units as written, which resolve to the folder deep.
    const std::string up = temp_ / "deep\\" + std::string(242 - (temp_ / "deep").size(), 'x');
    const std::string climbing = up + "\\..";
    const std::string within = PathOfLength(relative + "\\w", 245), past = PathOfLength(relative + "\\p", 246);
    const struct {
        const char* what;
        std::string typed;     // the destination as the setup window shows it
        std::string resolved;  // the folder it names
        std::string made;      // the first folder that an install makes
        bool installs;
    } cases[] = {
        {"245 units", PathOfLength(temp_ / "a", 245), PathOfLength(temp_ / "a", 245), temp_ / "a", true},
        {"246 units", PathOfLength(temp_ / "b", 246), PathOfLength(temp_ / "b", 246), temp_ / "b", false},
        {"relative, 245 units resolved", within.substr(temp_.Path().size() + 1), within, relative + "\\w", true},
        {"relative, 246 units resolved", past.substr(temp_.Path().size() + 1), past, relative + "\\p", false},
        {"246 units as written, fewer resolved", climbing, temp_ / "deep", up, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EnterDirectory(temp_.Path());
        TSetupWnd wnd(*Application);
        wnd.cbLaunch->SetChecked(false);
        wnd.Show();
        wnd.lbDest->SetCaption(c.typed);
        SendMessageW(wnd.btInstall->Handle(), BM_CLICK, 0, 0);
        Application->ProcessMessages();
        ASSERT_EQ(boxes_.Calls().size(), 1u);
        if (c.installs) {
            EXPECT_EQ(boxes_.Calls()[0].text, PRODUCT_NAME " has been installed.");
            for (const char* member : Members) EXPECT_TRUE(FileExists(c.resolved + "\\" + member)) << member;
            EXPECT_EQ(RegistryValue(HKEY_LOCAL_MACHINE, ProductKey, "InstallDir"), c.typed);
            // (A relative target the link object resolves by itself: Wine's
            // against the desktop folder.)
            if (c.typed == c.resolved) {
                EXPECT_EQ(LinkTarget(LinkIn(CSIDL_STARTMENU)), c.resolved + "\\" MAIN_EXE_NAME);
            }
        } else {
            EXPECT_EQ(boxes_.Calls()[0].text, "Invalid destination folder.");
            EXPECT_FALSE(DirExists(c.made)) << "no folder made";
            EXPECT_EQ(RegistryValue(HKEY_LOCAL_MACHINE, ProductKey, "InstallDir"), "<missing>");
            EXPECT_EQ(RegistryValue(HKEY_LOCAL_MACHINE, UninstallKey, "DisplayName"), "<missing>");
            EXPECT_FALSE(FileExists(LinkIn(CSIDL_STARTUP)));
            EXPECT_TRUE(IsWindowVisible(wnd.Handle())) << "the window stays for another try";
        }
        boxes_.Clear();
        ClearProduct();
    }
}
