// The setup window as it is built and first shown.
#include <gtest/gtest.h>

#include "Product.h"
#include "Layouts.h"
#include "TestSupport.h"
#include "setup/Main.h"
#include "vcl/Application.h"

using namespace testing_support;
using namespace vcl;

namespace {

platform::WideText fakeWindowsDir;

UINT WINAPI FakeWindowsDirectory(LPWSTR buffer, UINT size) {
    lstrcpynW(buffer, fakeWindowsDir.c_str(), static_cast<int>(size));
    return static_cast<UINT>(fakeWindowsDir.size());
}

// Builds the setup window on a system whose Windows directory is given.
std::unique_ptr<TSetupWnd> SetupWndWithWindowsDir(const char* windowsDir) {
    fakeWindowsDir = platform::Wide(windowsDir);
    platform::ScopedOverride<decltype(&::GetWindowsDirectoryW)> fake(&platform::Services::GetWindowsDirectoryW,
                                                                     FakeWindowsDirectory);
    return std::make_unique<TSetupWnd>(*Application);
}

}  // namespace

TEST(SetupWnd, FillsTheProductIntoCaptionAndNotice) {
    TSetupWnd wnd(*Application);
    EXPECT_EQ(wnd.Caption(), PRODUCT_NAME " Instalation");
    EXPECT_EQ(wnd.lbNotice->Caption(), "This program will install " PRODUCT_NAME " to your computer.");
    EXPECT_EQ(Application->Title(), "Setup");
}

TEST(SetupWnd, LeavesTheTaskbarButtonToTheApplicationsWindowTitledSetup) {
    TSetupWnd wnd(*Application);
    char title[64] = {};
    GetWindowTextA(Application->Handle(), title, sizeof title);
    EXPECT_STREQ(title, "Setup");
    EXPECT_EQ(GetWindow(wnd.Handle(), GW_OWNER), Application->Handle()) << "an owned window has no button";
    EXPECT_FALSE(GetWindowLongA(wnd.Handle(), GWL_EXSTYLE) & WS_EX_APPWINDOW);
}

TEST(SetupWnd, ProposesProgramFilesOnTheWindowsDrive) {
    const struct {
        const char* windowsDir;
        const char* proposal;
    } cases[] = {
        {"C:\\WINDOWS", "C:\\Program Files\\" PRODUCT_NAME},
        {"D:\\WINNT", "D:\\Program Files\\" PRODUCT_NAME},
        {"E:\\", "E:\\Program Files\\" PRODUCT_NAME},
        {"XY", "XYProgram Files\\" PRODUCT_NAME},
        {"", "Program Files\\" PRODUCT_NAME},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetupWndWithWindowsDir(c.windowsDir)->lbDest->Caption(), c.proposal) << c.windowsDir;
}

namespace {

// The font a control draws with: its face and character height.
std::pair<std::string, long> FontOf(const TControl& control) {
    const LOGFONTW font = ControlLogFont(control.Handle());
    return {platform::Utf8(font.lfFaceName), font.lfHeight};
}

}  // namespace

TEST(SetupWnd, LaysOutEveryControlAsDesigned) {
    TSetupWnd wnd(*Application);
    ExpectLaidOut(wnd, 310, 271, SetupWndLayout(wnd));
    EXPECT_EQ(wnd.btBrowse->Anchors(), (std::vector<std::string>{"akRight", "akBottom"}));
    EXPECT_EQ(wnd.btInstall->Anchors(), (std::vector<std::string>{"akLeft", "akBottom"}));
    EXPECT_EQ(wnd.btCancel->Anchors(), (std::vector<std::string>{"akRight", "akBottom"}));
    EXPECT_TRUE(wnd.btInstall->IsDefault());
    EXPECT_TRUE(wnd.btCancel->IsCancel());
}

TEST(SetupWnd, SizesTheNoticeToItsTextAndKeepsTheDestinationFieldFixed) {
    TSetupWnd wnd(*Application);
    RECT notice;
    GetClientRect(wnd.lbNotice->Handle(), &notice);
    EXPECT_GT(notice.right, 208) << "the filled-in sentence is wider than its design width";
    std::string longPath = "C:\\" + std::string(120, 'x');
    wnd.lbDest->SetCaption(longPath);
    EXPECT_EQ(wnd.lbDest->Width(), 189);
    EXPECT_EQ(wnd.lbDest->Caption(), longPath) << "the field holds the whole path";
}

// The destination shows in whatever faces draw it: also a folder named with a
// combining accent ("Cafe" and U+0301, as some archives write "Café"), and
// folders named in scripts whose faces have no Latin letters (Devanagari,
// Thai): the name stands in the face that has it, beside the path's Latin
// letters. Each in a window of its own, which has found no face for another
// text.
TEST(SetupWnd, ShowsTheDestinationInAnyScript) {
    const struct {
        std::string folder;
        bool inOneFace;
    } folders[] = {{"Program Files", true}, {"Программы", true},  {"山田のアプリ", true},
                   {"Cafe\u0301", false},   {"हिन्दी ऐप", true}, {"โปรแกรม ไทย", true}};
    for (const auto& folder : folders) {
        const std::string dest = "C:\\" + folder.folder + "\\" PRODUCT_NAME;
        TSetupWnd wnd(*Application);
        wnd.Show();
        wnd.lbDest->SetCaption(dest);
        const HWND label = wnd.lbDest->Handle();
        EXPECT_TRUE(ShowsText(label)) << dest;
        if (!folder.inOneFace) continue;
        RECT client;
        GetClientRect(label, &client);
        EXPECT_TRUE(ShowsTextIn(label, client, wnd.Font().For(folder.folder), folder.folder)) << dest;
    }
}

TEST(SetupWnd, TicksStartupStartMenuAndLaunchButNotDesktop) {
    TSetupWnd wnd(*Application);
    EXPECT_TRUE(wnd.cbStartup->Checked());
    EXPECT_TRUE(wnd.cbStart->Checked());
    EXPECT_FALSE(wnd.cbDesktop->Checked());
    EXPECT_TRUE(wnd.cbLaunch->Checked());
}

TEST(SetupWnd, FocusesInstallAndTabsThroughTheControlsInOrder) {
    TSetupWnd wnd(*Application);
    wnd.Show();
    Application->ProcessMessages();
    std::vector<TControl*> expected = {wnd.btInstall, wnd.btCancel, wnd.btBrowse, wnd.cbStartup,
                                       wnd.cbStart,   wnd.cbDesktop, wnd.cbLaunch, wnd.btInstall};
    for (TControl* control : expected) {
        EXPECT_EQ(wnd.ActiveControl(), control) << "expected " << control->Name();
        PressKey(VK_TAB);
    }
}

TEST(SetupWnd, EscAndCancelCloseTheWindow) {
    for (bool viaKey : {true, false}) {
        TSetupWnd wnd(*Application);
        wnd.Show();
        Application->ProcessMessages();
        if (viaKey) PressKey(VK_ESCAPE);
        else SendMessageA(wnd.btCancel->Handle(), BM_CLICK, 0, 0);
        EXPECT_FALSE(IsWindowVisible(wnd.Handle())) << (viaKey ? "Esc" : "Cancel");
    }
}

// Moved to a display of another DPI, the window lays itself out again from its
// definition, font and all, and takes the rectangle suggested.
TEST(SetupWnd, LaysItselfOutAgainWhenItsDpiChanges) {
    TSetupWnd wnd(*Application);
    const std::pair<std::string, long> designFont = FontOf(*wnd.cbLaunch);
    for (int dpi : {144, 96}) {
        SCOPED_TRACE(dpi);
        const RECT suggested = ChangeDpi(wnd, dpi);
        EXPECT_EQ(wnd.Dpi(), dpi);
        ExpectLaidOut(wnd, 310, 271, SetupWndLayout(wnd), dpi);
        EXPECT_EQ(FontOf(*wnd.cbLaunch).second, MulDiv(-11, dpi, 96));
        RECT frame;
        GetWindowRect(wnd.Handle(), &frame);
        EXPECT_TRUE(EqualRect(&frame, &suggested)) << "the window takes the rectangle suggested";
    }
    EXPECT_EQ(FontOf(*wnd.cbLaunch), designFont) << "back at 96 pixels per inch as at the start";
}
