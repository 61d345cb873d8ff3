// The setup window as it is built and first shown.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Product.h"
#include "Layouts.h"
#include "ReleaseSupport.h"
#include "TestSupport.h"
#include "setup/Main.h"
#include "setup/SetupUtils.h"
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

namespace {

const char* const ProductKey = PRODUCT_REG_KEY;
const int ShortcutFolders[] = {CSIDL_STARTUP, CSIDL_STARTMENU, CSIDL_DESKTOP};

std::string LinkIn(int folderId) { return ShellFolder(folderId) + "\\" PRODUCT_NAME ".lnk"; }

// A machine without the product: no record of any release, no shortcut of
// its name.
void RemoveProduct() {
    ForgetReleases();
    for (int folderId : ShortcutFolders) DeleteFileW(platform::Wide(LinkIn(folderId)).c_str());
}

// The window's proposal and ticks start from a machine without the product.
class FirstRunTest : public testing::Test {
protected:
    void SetUp() override { RemoveProduct(); }
    void TearDown() override { RemoveProduct(); }
};

}  // namespace

TEST_F(FirstRunTest, ProposesProgramFilesOnTheWindowsDrive) {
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
// Thai): the name stands whole in the face that has it, beside the path's
// Latin letters, the vowel signs below its letters too; folders named in
// Arabic stand in the order in which the system lays out the line. Each in a
// window of its own, which has found no face for another text.
TEST(SetupWnd, ShowsTheDestinationInAnyScript) {
    const struct {
        std::string folder;
        bool inOneFace;
    } folders[] = {{"Program Files", true}, {"Программы", true},   {"山田のアプリ", true},
                   {"Cafe\u0301", false},   {"हिन्दी ऐप", true},  {"โปรแกรม ไทย", true},
                   {"कृषि गुरु", true},     {"สุขภูมิ", true},       {"برامج\\تطبيق", true}};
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
        const HFONT face = wnd.Font().For(folder.folder);
        EXPECT_TRUE(FontHasEvery(face, folder.folder)) << dest;
        EXPECT_TRUE(ShowsTextIn(label, client, face, folder.folder)) << dest;
    }
}

TEST_F(FirstRunTest, TicksStartupStartMenuAndLaunchButNotDesktop) {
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

// Started again where the product is installed (an upgrade, a repair), the
// window proposes that installation's folder and its shortcuts as they are.
namespace {

struct Ticks {
    bool startup, start, desktop, launch;
};

bool operator==(const Ticks& a, const Ticks& b) {
    return a.startup == b.startup && a.start == b.start && a.desktop == b.desktop && a.launch == b.launch;
}

std::ostream& operator<<(std::ostream& out, const Ticks& ticks) {
    return out << "startup " << ticks.startup << ", start menu " << ticks.start << ", desktop " << ticks.desktop
               << ", launch " << ticks.launch;
}

Ticks TicksOf(const TSetupWnd& wnd) {
    return {wnd.cbStartup->Checked(), wnd.cbStart->Checked(), wnd.cbDesktop->Checked(), wnd.cbLaunch->Checked()};
}

const char* const FirstProposal = "C:\\Program Files\\" PRODUCT_NAME;
const Ticks FirstTicks = {true, true, false, true};

// Writes a value under the product's key, creating the key.
void RecordValue(const wchar_t* name, DWORD type, const void* data, DWORD size) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, platform::Wide(ProductKey).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
}

void RecordInstallDir(const std::string& dest, DWORD type = REG_SZ) {
    const platform::WideText text = platform::Wide(dest);
    RecordValue(L"InstallDir", type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// The product's folder with its main program in it, as an install leaves it.
void PutMainProgram(const std::string& dest) {
    CreateDirPath(dest);
    WriteBytes(dest + "\\" MAIN_EXE_NAME, "MZ");
}

// The product's shortcuts in the folders given, each starting the main program
// in dest.
void PutLinks(const std::string& dest, const std::vector<int>& folderIds) {
    for (int folderId : folderIds) CreateSpecialFolderLink(dest + "\\" MAIN_EXE_NAME, PRODUCT_NAME, folderId, false);
}

using SecondRunTest = FirstRunTest;

LSTATUS WINAPI RefuseOpen(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY) { return ERROR_ACCESS_DENIED; }

LSTATUS WINAPI RefuseQuery(HKEY, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD) { return ERROR_ACCESS_DENIED; }

}  // namespace

TEST_F(SecondRunTest, ProposesTheInstalledFolderAsRecordedWithTheShortcutsItHas) {
    TempDir temp;
    const struct {
        std::string dest;
        std::vector<int> links;
        Ticks ticks;
    } cases[] = {
        {temp / "Apps\\Orv 2", {}, {false, false, false, true}},
        {temp / "Apps\\Orv 2", {CSIDL_STARTUP}, {true, false, false, true}},
        {temp / "Apps\\Orv 2", {CSIDL_DESKTOP}, {false, false, true, true}},
        {temp / "Apps\\Orv 2", {CSIDL_STARTMENU, CSIDL_DESKTOP}, {false, true, true, true}},
        {temp / "Εφαρμογές\\" PRODUCT_NAME, {CSIDL_STARTUP, CSIDL_STARTMENU, CSIDL_DESKTOP}, {true, true, true, true}},
        {temp / "trailing\\", {CSIDL_STARTUP, CSIDL_STARTMENU}, {true, true, false, true}},
        {temp / "slashes/" PRODUCT_NAME, {CSIDL_STARTUP, CSIDL_STARTMENU}, {true, true, false, true}},
    };
    for (const auto& c : cases) {
        RemoveProduct();
        PutMainProgram(c.dest);
        RecordInstallDir(c.dest);
        PutLinks(c.dest, c.links);
        TSetupWnd wnd(*Application);
        EXPECT_EQ(wnd.lbDest->Caption(), c.dest);
        EXPECT_EQ(TicksOf(wnd), c.ticks) << c.dest << " with " << c.links.size() << " shortcuts";
    }
}

// A shortcut of the product's name counts when it starts the installation: a
// user's own link of that name to another program, or a file of that name
// that is no link, leaves its box unticked.
TEST_F(SecondRunTest, TicksOnlyTheShortcutsThatStartTheInstallation) {
    TempDir temp;
    const std::string installed = temp / "installed";
    PutMainProgram(installed);
    RecordInstallDir(installed);
    PutLinks(installed, {CSIDL_STARTUP});
    CreateSpecialFolderLink(temp / "Tools\\Other.exe", PRODUCT_NAME, CSIDL_DESKTOP, false);
    WriteBytes(LinkIn(CSIDL_STARTMENU), "no link");
    TSetupWnd wnd(*Application);
    EXPECT_EQ(wnd.lbDest->Caption(), installed);
    EXPECT_EQ(TicksOf(wnd), (Ticks{true, false, false, true}));
}

// Whatever is recorded, only a full path whose folder holds the main program
// now names an installation; every shortcut is there, to show that the ticks
// are the form's all the same.
TEST_F(SecondRunTest, ProposesProgramFilesWhenTheRecordNamesNoWorkingInstallation) {
    TempDir temp;
    CurrentDirectoryGuard restore;
    EnterDirectory(temp.Path());
    const std::string installed = temp / "installed", tooLong = PathOfLength(temp / "long", 246);
    PutMainProgram(installed);
    PutMainProgram(temp / "Orv");
    PutMainProgram(tooLong);
    CreateDirPath(temp / "no program");
    CreateDirPath(temp / "program is a folder\\" MAIN_EXE_NAME);
    const DWORD number = 1;
    const struct {
        const char* name;
        std::function<void()> record;
    } cases[] = {
        {"no key", [] {}},
        {"no InstallDir", [&] { RecordValue(L"Version", REG_DWORD, &number, sizeof number); }},
        {"an expandable text", [&] { RecordInstallDir(installed, REG_EXPAND_SZ); }},
        {"a number", [&] { RecordValue(L"InstallDir", REG_DWORD, &number, sizeof number); }},
        {"an empty text", [] { RecordInstallDir(""); }},
        {"a relative path", [] { RecordInstallDir("Orv"); }},
        {"a path relative to a drive's folder", [] { RecordInstallDir("C:Orv"); }},
        {"a path too long for the uninstaller", [&] { RecordInstallDir(tooLong); }},
        {"a folder that is gone", [&] { RecordInstallDir(temp / "gone"); }},
        {"a folder without the main program", [&] { RecordInstallDir(temp / "no program"); }},
        {"a folder in the main program's place", [&] { RecordInstallDir(temp / "program is a folder"); }},
    };
    ASSERT_TRUE(FileExists(tooLong + "\\" MAIN_EXE_NAME)) << "the main program's own path fits";
    for (const auto& c : cases) {
        RemoveProduct();
        c.record();
        PutLinks(installed, {CSIDL_STARTUP, CSIDL_STARTMENU, CSIDL_DESKTOP});
        TSetupWnd wnd(*Application);
        EXPECT_EQ(wnd.lbDest->Caption(), FirstProposal) << c.name;
        EXPECT_EQ(TicksOf(wnd), FirstTicks) << c.name;
    }
}

TEST_F(SecondRunTest, OpensWithTheFirstProposalWhenTheRegistryCannotBeRead) {
    TempDir temp;
    PutMainProgram(temp / "installed");
    RecordInstallDir(temp / "installed");
    PutLinks(temp / "installed", {CSIDL_DESKTOP});
    for (bool openRefused : {true, false}) {
        platform::ScopedOverride<decltype(&::RegOpenKeyExW)> open(
            &platform::Services::RegOpenKeyExW, openRefused ? RefuseOpen : platform::services().RegOpenKeyExW);
        platform::ScopedOverride<decltype(&::RegQueryValueExW)> query(
            &platform::Services::RegQueryValueExW, openRefused ? platform::services().RegQueryValueExW : RefuseQuery);
        TSetupWnd wnd(*Application);
        wnd.Show();
        Application->ProcessMessages();
        EXPECT_TRUE(IsWindowVisible(wnd.Handle()));
        EXPECT_EQ(wnd.lbDest->Caption(), FirstProposal) << (openRefused ? "key refused" : "value refused");
        EXPECT_EQ(TicksOf(wnd), FirstTicks);
    }
}

namespace {

HRESULT WINAPI NoStartMenu(HWND owner, int folder, PIDLIST_ABSOLUTE* list) {
    if (folder == CSIDL_STARTMENU) return E_FAIL;
    return SHGetSpecialFolderLocation(owner, folder, list);
}

}  // namespace

// A shortcut folder that the shell cannot find holds no shortcut: its box is
// unticked, and the window opens all the same.
TEST_F(SecondRunTest, LeavesTheBoxOfAFolderNotFoundUnticked) {
    TempDir temp;
    PutMainProgram(temp / "installed");
    RecordInstallDir(temp / "installed");
    PutLinks(temp / "installed", {CSIDL_STARTUP, CSIDL_STARTMENU, CSIDL_DESKTOP});
    platform::ScopedOverride<decltype(&::SHGetSpecialFolderLocation)> noStartMenu(
        &platform::Services::SHGetSpecialFolderLocation, NoStartMenu);
    TSetupWnd wnd(*Application);
    wnd.Show();
    Application->ProcessMessages();
    EXPECT_TRUE(IsWindowVisible(wnd.Handle()));
    EXPECT_EQ(wnd.lbDest->Caption(), temp / "installed");
    EXPECT_EQ(TicksOf(wnd), (Ticks{true, false, true, true}));
}

namespace {

// A release's record naming a folder that holds its main program, with its
// shortcuts in the folders given.
std::string InstalledRelease(const TempDir& temp, const std::string& version, const std::vector<int>& links) {
    const std::string dir = temp / ("Apps\\" + ReleaseName(version));
    PutMainProgram(dir);
    RecordRelease(version, dir);
    for (int folderId : links) CreateSpecialFolderLink(dir + "\\" MAIN_EXE_NAME, ReleaseName(version), folderId, false);
    return dir;
}

}  // namespace

// Over earlier releases, the latest whose record names a working installation
// is proposed, with the ticks of the shortcuts it has under its own name;
// this release's installation comes before them all.
TEST_F(SecondRunTest, ProposesTheLatestEarlierReleaseUnlessThisOneIsInstalled) {
    const std::string own = PRODUCT_VERSION;
    const struct {
        const char* name;
        std::vector<std::string> installed;  // each with its Desktop shortcut
        std::vector<std::string> gone;
        std::string proposed;  // a version; none for the first proposal
    } cases[] = {
        {"an earlier release", {EarliestVersion}, {}, EarliestVersion},
        {"two earlier releases", {EarliestVersion, EarlierVersion}, {}, EarlierVersion},
        {"the latest earlier one gone", {EarliestVersion}, {EarlierVersion}, EarliestVersion},
        {"this release and an earlier one", {EarlierVersion, own}, {}, own},
        {"this release gone, an earlier one installed", {EarliestVersion}, {own}, EarliestVersion},
        {"only records whose folders are gone", {}, {EarlierVersion, own, LaterVersion}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveProduct();
        TempDir temp;
        std::string proposal = FirstProposal;
        for (const std::string& version : c.installed) {
            const std::string dir = InstalledRelease(temp, version, {CSIDL_DESKTOP});
            if (version == c.proposed) proposal = dir;
        }
        for (const std::string& version : c.gone) RecordRelease(version, temp / "gone");
        TSetupWnd wnd(*Application);
        EXPECT_EQ(wnd.lbDest->Caption(), proposal);
        EXPECT_EQ(TicksOf(wnd), c.proposed.empty() ? FirstTicks : (Ticks{false, false, true, true}));
    }
}

// A later release installed is never replaced: the window is not made, and
// what is installed, and where, is the message.
TEST_F(SecondRunTest, EndsBeforeItsWindowOpensWhenALaterReleaseIsInstalled) {
    TempDir temp;
    const std::string later = InstalledRelease(temp, LaterVersion, {CSIDL_STARTUP});
    InstalledRelease(temp, EarliestVersion, {});
    const Raised raised = RaisedBy([] { TSetupWnd wnd(*Application); });
    EXPECT_EQ(raised.kind, "Exception");
    EXPECT_EQ(raised.message, ReleaseName(LaterVersion) + " is already installed on this computer, in " + later +
                                  ".\n\nThis program would put " PRODUCT_NAME
                                  ", an earlier release, in its place, so it stops here. Nothing has been changed.");
}
