// The installation sequence behind Install, run for real into scratch folders
// and the prefix's registry and shell folders; the seam stands in where the
// system would have to refuse, and for starting the product.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>

#include "FakeDesktopShell.h"
#include "FakeProcesses.h"
#include "PayloadSupport.h"
#include "Product.h"
#include "ReleaseSupport.h"
#include "TestSupport.h"
#include "platform/Handles.h"
#include "platform/RunningPrograms.h"
#include "setup/Main.h"
#include "setup/Releases.h"
#include "setup/SetupUtils.h"
#include "setup/Storage.h"
#include "vcl/Application.h"
#include "vcl/SysUtils.h"

using namespace testing_support;
using namespace vcl;

namespace {

const char* const ProductKey = PRODUCT_REG_KEY;
const char* const UninstallKey = UNINSTALL_REG_KEY;
const char* const Members[] = {MAIN_EXE_NAME, HOOK_DLL_NAME, UNINSTALLER_NAME};

std::string RegistryValue(const char* key, const char* name) {
    return testing_support::RegistryValue(HKEY_LOCAL_MACHINE, key, name);
}

std::string LinkIn(int folderId) { return ShellFolder(folderId) + "\\" PRODUCT_NAME ".lnk"; }

// Today's local date as yyyymmdd.
std::string Today() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char date[9];
    std::snprintf(date, sizeof date, "%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
    return date;
}

class InstallTest : public testing::Test {
protected:
    void SetUp() override {
        ClearProduct();
        OpenNewWindow();
    }
    void TearDown() override {
        wnd_.reset();
        ClearProduct();
    }

    static void ClearProduct() { ForgetReleases(); }

    // Presses Install as the user does; errors go to the default display.
    void PressInstall(const std::string& dest) {
        pressedOn_ = Today();
        wnd_->lbDest->SetCaption(dest);
        SendMessageW(wnd_->btInstall->Handle(), BM_CLICK, 0, 0);
        Application->ProcessMessages();
    }

    bool WindowOpen() const { return IsWindowVisible(wnd_->Handle()); }

    // A setup window, shown, in place of the one before (which an install
    // closed).
    void OpenNewWindow() {
        wnd_ = std::make_unique<TSetupWnd>(*Application);
        wnd_->Show();
        Application->ProcessMessages();
    }

    // The values that tell the list of installed programs what is installed
    // in dest, and when (the day Install was pressed, or a day later); the
    // size is the installed members' in KiB, rounded up.
    void ExpectListedAsInstalled(const std::string& dest) const {
        std::size_t bytes = 0;
        for (const char* member : Members) bytes += ReadBytes(dest + "\\" + member).size();
        EXPECT_EQ(RegistryValue(UninstallKey, "DisplayVersion"), PRODUCT_VERSION);
        EXPECT_EQ(RegistryValue(UninstallKey, "Publisher"), PRODUCT_MAKER);
        EXPECT_EQ(RegistryValue(UninstallKey, "DisplayIcon"), dest + "\\" MAIN_EXE_NAME ",0");
        EXPECT_EQ(RegistryValue(UninstallKey, "InstallLocation"), dest);
        EXPECT_EQ(RegistryValue(UninstallKey, "EstimatedSize"), "dword:" + std::to_string((bytes + 1023) / 1024));
        const std::string date = RegistryValue(UninstallKey, "InstallDate");
        EXPECT_TRUE(date == pressedOn_ || date == Today()) << date << ", Install pressed on " << pressedOn_;
        EXPECT_EQ(RegistryValue(UninstallKey, "NoModify"), "dword:1");
        EXPECT_EQ(RegistryValue(UninstallKey, "NoRepair"), "dword:1");
    }

    // The payload's members as an install writes them (into a folder of their
    // own); the product is then cleared again.
    std::vector<std::string> PayloadAsInstalled() {
        const std::string folder = temp_ / "payload as installed";
        PressInstall(folder);
        std::vector<std::string> bytes;
        for (const char* member : Members) bytes.push_back(ReadBytes(folder + "\\" + member));
        ClearProduct();
        OpenNewWindow();
        return bytes;
    }

    MessageBoxRecorder boxes_;
    // Deletions at the next restart recorded, not scheduled.
    RestartDeletionRecorder restarts_;
    // No shell runs the desktop, unless a test gives one: the product starts
    // as a process of the installer's, which the tests record.
    FakeDesktopShell noDesktopShell_{ShellStep::Create};
    ProcessStartRecorder launches_;
    std::unique_ptr<TSetupWnd> wnd_;
    TempDir temp_;
    std::string pressedOn_;
};

}  // namespace

class InstallInto : public InstallTest, public testing::WithParamInterface<const char*> {};

INSTANTIATE_TEST_SUITE_P(Folders, InstallInto, testing::Values("Program Files\\" PRODUCT_NAME, "Программы\\山田のアプリ"));

TEST_P(InstallInto, InstallsFilesRegistryShortcutsReportsLaunchesAndCloses) {
    const std::string dest = temp_ / GetParam();
    PressInstall(dest);
    for (const char* member : Members) EXPECT_TRUE(FileExists(dest + "\\" + member)) << member;
    EXPECT_EQ(RegistryValue(ProductKey, "InstallDir"), dest);
    EXPECT_EQ(RegistryValue(UninstallKey, "DisplayName"), PRODUCT_NAME);
    EXPECT_EQ(RegistryValue(UninstallKey, "UninstallString"), "\"" + dest + "\\" UNINSTALLER_NAME "\"");
    ExpectListedAsInstalled(dest);
    EXPECT_EQ(LinkTarget(LinkIn(CSIDL_STARTUP)), dest + "\\" MAIN_EXE_NAME);
    EXPECT_EQ(LinkTarget(LinkIn(CSIDL_STARTMENU)), dest + "\\" MAIN_EXE_NAME);
    EXPECT_FALSE(FileExists(LinkIn(CSIDL_DESKTOP)));
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text, PRODUCT_NAME " has been installed.");
    EXPECT_EQ(boxes_.Calls()[0].caption, "Setup");
    EXPECT_EQ(boxes_.Calls()[0].flags, static_cast<UINT>(MB_OK)) << "no icon";
    EXPECT_EQ(launches_.Starts(), (std::vector<std::string>{"\"" + dest + "\\" MAIN_EXE_NAME "\" show=5"}));
    EXPECT_FALSE(WindowOpen());
}

TEST_F(InstallTest, MakesOnlyTheTickedShortcutsAndLaunchesOnlyWhenAsked) {
    wnd_->cbStartup->SetChecked(false);
    wnd_->cbStart->SetChecked(false);
    wnd_->cbDesktop->SetChecked(true);
    wnd_->cbLaunch->SetChecked(false);
    PressInstall(temp_ / "dest");
    EXPECT_FALSE(FileExists(LinkIn(CSIDL_STARTUP)));
    EXPECT_FALSE(FileExists(LinkIn(CSIDL_STARTMENU)));
    EXPECT_TRUE(FileExists(LinkIn(CSIDL_DESKTOP)));
    EXPECT_TRUE(launches_.Starts().empty());
    EXPECT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_FALSE(WindowOpen());
}

TEST_F(InstallTest, UsesTheDestinationExactlyAsTheFieldHoldsIt) {
    const std::string dest = temp_ / "trailing\\";
    PressInstall(dest);
    EXPECT_TRUE(FileExists(dest + "\\" MAIN_EXE_NAME));
    EXPECT_EQ(RegistryValue(ProductKey, "InstallDir"), dest);
    EXPECT_EQ(RegistryValue(UninstallKey, "UninstallString"), "\"" + dest + "\\" UNINSTALLER_NAME "\"");
    EXPECT_EQ(launches_.Starts(), (std::vector<std::string>{"\"" + dest + "\\" MAIN_EXE_NAME "\" show=5"}));
}

TEST_F(InstallTest, ReportsAnUnusableDestinationAndCreatesNothing) {
    for (const std::string& dest : {std::string(), MissingDrive() + "\\Nowhere", temp_ / "a\\bad<name\\b"}) {
        PressInstall(dest);
        ASSERT_EQ(boxes_.Calls().size(), 1u) << dest;
        EXPECT_EQ(boxes_.Calls().back().text, "Invalid destination folder.");
        EXPECT_EQ(boxes_.Calls().back().flags, static_cast<UINT>(MB_OK | MB_ICONERROR));
        EXPECT_EQ(RegistryValue(ProductKey, "InstallDir"), "<missing>");
        EXPECT_TRUE(WindowOpen()) << "the window stays for another try";
        EXPECT_EQ(wnd_->lbDest->Caption(), dest);
        boxes_.Clear();
    }
}

namespace {

std::string refusedKey;

LSTATUS WINAPI RefuseOneKey(HKEY root, LPCWSTR key, DWORD reserved, LPWSTR cls, DWORD options, REGSAM access,
                            LPSECURITY_ATTRIBUTES security, PHKEY opened, LPDWORD disposition) {
    if (refusedKey == platform::Utf8(key)) return ERROR_ACCESS_DENIED;
    return RegCreateKeyExW(root, key, reserved, cls, options, access, security, opened, disposition);
}

HRESULT WINAPI NoStartMenu(HWND owner, int folder, PIDLIST_ABSOLUTE* list) {
    if (folder == CSIDL_STARTMENU) return E_FAIL;
    return SHGetSpecialFolderLocation(owner, folder, list);
}

}  // namespace

TEST_F(InstallTest, StopsAtARefusedRegistryWriteWithTheFilesInPlace) {
    platform::ScopedOverride<decltype(&::RegCreateKeyExW)> refuse(&platform::Services::RegCreateKeyExW,
                                                                  RefuseOneKey);
    const struct {
        const char* key;
        const char* message;
    } cases[] = {
        {ProductKey, "Failed to set data for 'InstallDir'"},
        {UninstallKey, "Failed to set data for 'DisplayName'"},
    };
    for (const auto& c : cases) {
        refusedKey = c.key;
        PressInstall(temp_ / "dest");
        ASSERT_EQ(boxes_.Calls().size(), 1u);
        EXPECT_EQ(boxes_.Calls()[0].text, c.message) << "no full stop after the apostrophe";
        EXPECT_TRUE(FileExists(temp_ / "dest\\" UNINSTALLER_NAME));
        EXPECT_FALSE(FileExists(LinkIn(CSIDL_STARTUP)));
        EXPECT_TRUE(launches_.Starts().empty());
        EXPECT_TRUE(WindowOpen());
        boxes_.Clear();
    }
    EXPECT_EQ(RegistryValue(ProductKey, "InstallDir"), temp_ / "dest") << "written before the second key failed";
}

namespace {

std::string refusedValue;

LSTATUS WINAPI RefuseOneValue(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
    if (refusedValue == platform::Utf8(name)) return ERROR_ACCESS_DENIED;
    return RegSetValueExW(key, name, reserved, type, data, size);
}

}  // namespace

TEST_F(InstallTest, StopsAtARefusedValueOfTheInstalledProgramsList) {
    platform::ScopedOverride<decltype(&::RegSetValueExW)> refuse(&platform::Services::RegSetValueExW, RefuseOneValue);
    for (const char* value : {"DisplayVersion", "DisplayIcon", "EstimatedSize", "InstallDate", "NoRepair"}) {
        refusedValue = value;
        PressInstall(temp_ / "dest");
        ASSERT_EQ(boxes_.Calls().size(), 1u) << value;
        EXPECT_EQ(boxes_.Calls()[0].text, "Failed to set data for '" + refusedValue + "'");
        EXPECT_EQ(RegistryValue(UninstallKey, value), "<missing>");
        EXPECT_FALSE(FileExists(LinkIn(CSIDL_STARTUP))) << "the shortcuts come after the registry";
        EXPECT_TRUE(launches_.Starts().empty());
        EXPECT_TRUE(WindowOpen());
        boxes_.Clear();
    }
}

TEST_F(InstallTest, TellsTheInstalledSizeInKiBRoundedUp) {
    const struct {
        std::size_t sizes[3];
        const char* estimate;
    } cases[] = {
        {{0, 0, 0}, "dword:0"},
        {{1000, 0, 24}, "dword:1"},
        {{1000, 24, 1}, "dword:2"},
    };
    for (const auto& c : cases) {
        std::string records;
        for (std::size_t size : c.sizes) records += Record(MixedBytes(size, 7));
        FakePayloadResource payload(Compress(records));
        OpenNewWindow();
        PressInstall(temp_ / "dest");
        EXPECT_EQ(RegistryValue(UninstallKey, "EstimatedSize"), c.estimate)
            << c.sizes[0] << " + " << c.sizes[1] << " + " << c.sizes[2] << " bytes";
    }
}

TEST_F(InstallTest, InstallingIntoAnotherFolderRewritesEveryValue) {
    PressInstall(temp_ / "first");
    OpenNewWindow();
    PressInstall(temp_ / "second");
    EXPECT_EQ(RegistryValue(ProductKey, "InstallDir"), temp_ / "second");
    EXPECT_EQ(RegistryValue(UninstallKey, "UninstallString"), "\"" + temp_ / "second\\" UNINSTALLER_NAME "\"");
    ExpectListedAsInstalled(temp_ / "second");
}

namespace {

void SetValue(const char* key, const char* name, DWORD type, const void* data, DWORD size) {
    HKEY opened;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(opened, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(opened);
}

void SetText(const char* key, const char* name, const std::string& text) {
    SetValue(key, name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

}  // namespace

// An earlier version's entry may hold values that this one does not write:
// commands naming files that are gone, an old size. After the install the
// entry holds this installation's values alone (a name written in another
// case is the same value, and stays); the product's own key keeps the others.
TEST_F(InstallTest, WritesTheEntryWholeOverAnEarlierVersionsValues) {
    SetText(UninstallKey, "QuietUninstallString", "\"C:\\Old\\remove.exe\" /quiet");
    SetText(UninstallKey, "ModifyPath", "\"C:\\Old\\setup.exe\" /modify");
    const DWORD oldSize = 999999;
    SetValue(UninstallKey, "EstimatedSize", REG_DWORD, &oldSize, sizeof oldSize);
    SetText(UninstallKey, "displayname", "Orvantis 1.0");
    SetText(ProductKey, "Language", "en");
    PressInstall(temp_ / "dest");
    EXPECT_EQ(RegistryValueNames(HKEY_LOCAL_MACHINE, UninstallKey),
              (std::vector<std::string>{"DISPLAYICON", "DISPLAYNAME", "DISPLAYVERSION", "ESTIMATEDSIZE", "INSTALLDATE",
                                        "INSTALLLOCATION", "NOMODIFY", "NOREPAIR", "PUBLISHER", "UNINSTALLSTRING"}));
    EXPECT_EQ(RegistryValue(UninstallKey, "DisplayName"), PRODUCT_NAME);
    ExpectListedAsInstalled(temp_ / "dest");
    EXPECT_EQ(RegistryValue(ProductKey, "Language"), "en");
}

namespace {

LSTATUS WINAPI RefuseDeleteValue(HKEY, LPCWSTR) { return ERROR_ACCESS_DENIED; }

}  // namespace

// A value of an earlier version that cannot be deleted stays: the install
// completes, and the entry holds every value of this installation.
TEST_F(InstallTest, KeepsAnEarlierValueThatCannotBeDeleted) {
    SetText(UninstallKey, "ModifyPath", "\"C:\\Old\\setup.exe\" /modify");
    platform::ScopedOverride<decltype(&::RegDeleteValueW)> refuse(&platform::Services::RegDeleteValueW,
                                                                  RefuseDeleteValue);
    PressInstall(temp_ / "dest");
    EXPECT_EQ(boxes_.Calls().size(), 1u) << "the report alone";
    EXPECT_FALSE(WindowOpen());
    EXPECT_EQ(RegistryValue(UninstallKey, "ModifyPath"), "\"C:\\Old\\setup.exe\" /modify");
    EXPECT_EQ(RegistryValue(UninstallKey, "UninstallString"), "\"" + temp_ / "dest\\" UNINSTALLER_NAME "\"");
    ExpectListedAsInstalled(temp_ / "dest");
}

TEST_F(InstallTest, KeepsTheShortcutsMadeBeforeAFailingOne) {
    platform::ScopedOverride<decltype(&::SHGetSpecialFolderLocation)> noStartMenu(
        &platform::Services::SHGetSpecialFolderLocation, NoStartMenu);
    PressInstall(temp_ / "dest");
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].flags, static_cast<UINT>(MB_OK | MB_ICONERROR)) << "an error, not the report";
    EXPECT_TRUE(FileExists(LinkIn(CSIDL_STARTUP)));
    EXPECT_FALSE(FileExists(LinkIn(CSIDL_STARTMENU)));
    EXPECT_TRUE(launches_.Starts().empty());
    EXPECT_TRUE(WindowOpen());
}

TEST_F(InstallTest, LaunchesThroughTheDesktopsShellAfterTheReportWhenTicked) {
    for (bool launch : {true, false}) {
        FakeDesktopShell shell;
        std::size_t reportsBeforeLaunch = 0;
        shell.OnExecute([&] { reportsBeforeLaunch = boxes_.Calls().size(); });
        OpenNewWindow();
        wnd_->cbLaunch->SetChecked(launch);
        PressInstall(temp_ / "dest");
        ASSERT_EQ(boxes_.Calls().size(), 1u);
        EXPECT_EQ(boxes_.Calls()[0].text, PRODUCT_NAME " has been installed.");
        if (launch) {
            ASSERT_EQ(shell.Executions().size(), 1u);
            EXPECT_EQ(shell.Executions()[0].file, "\"" + temp_ / "dest\\" MAIN_EXE_NAME "\"");
            EXPECT_EQ(shell.Executions()[0].show, SW_SHOW);
            EXPECT_EQ(reportsBeforeLaunch, 1u) << "the product starts after the report";
        } else {
            EXPECT_TRUE(shell.Executions().empty());
        }
        EXPECT_TRUE(launches_.Starts().empty()) << "not as the installer's own process";
        EXPECT_FALSE(WindowOpen());
        boxes_.Clear();
    }
}

TEST_F(InstallTest, EndsAsUsualWhenTheProductCannotBeStarted) {
    launches_.FailStarts();
    PressInstall(temp_ / "dest");
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text, PRODUCT_NAME " has been installed.");
    EXPECT_EQ(launches_.Starts().size(), 1u);
    EXPECT_FALSE(WindowOpen());
}

// The longest names written into the destination have 13 units: a destination
// of 245 units ends them at 259, the last length that installs. The limit
// holds for the path as written and as resolved. (A relative destination's
// first folder is taken to exist, as a drive is.)
TEST_F(InstallTest, InstallsUpToThePathLimitAndRefusesPastItWithNothingWritten) {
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
    CurrentDirectoryGuard restoreCurrentDirectory;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EnterDirectory(temp_.Path());
        OpenNewWindow();
        PressInstall(c.typed);
        ASSERT_EQ(boxes_.Calls().size(), 1u);
        if (c.installs) {
            EXPECT_EQ(boxes_.Calls()[0].text, PRODUCT_NAME " has been installed.");
            for (const char* member : Members) EXPECT_TRUE(FileExists(c.resolved + "\\" + member)) << member;
            EXPECT_EQ(RegistryValue(ProductKey, "InstallDir"), c.typed);
            // (A relative target the link object resolves by itself: Wine's
            // against the desktop folder.)
            if (c.typed == c.resolved) {
                EXPECT_EQ(LinkTarget(LinkIn(CSIDL_STARTMENU)), c.resolved + "\\" MAIN_EXE_NAME);
            }
        } else {
            EXPECT_EQ(boxes_.Calls()[0].text, "Invalid destination folder.");
            EXPECT_FALSE(DirExists(c.made)) << "no folder made";
            EXPECT_EQ(RegistryValue(ProductKey, "InstallDir"), "<missing>");
            EXPECT_EQ(RegistryValue(UninstallKey, "DisplayName"), "<missing>");
            EXPECT_FALSE(FileExists(LinkIn(CSIDL_STARTUP)));
            EXPECT_TRUE(WindowOpen()) << "the window stays for another try";
        }
        boxes_.Clear();
        ClearProduct();
    }
}

namespace {

// The members' contents as an install wrote them into a folder.
std::vector<std::string> InstalledBytes(const std::string& dest) {
    std::vector<std::string> bytes;
    for (const char* member : Members) bytes.push_back(ReadBytes(dest + "\\" + member));
    return bytes;
}

HRESULT WINAPI NoStartupFolder(HWND owner, int folder, PIDLIST_ABSOLUTE* list) {
    if (folder == CSIDL_STARTUP) return E_FAIL;
    return SHGetSpecialFolderLocation(owner, folder, list);
}

// A file opened without sharing its deletion, as a running program holds its
// files, until the object goes.
class HeldFile {
public:
    explicit HeldFile(const std::string& path)
        : file_(CreateFileW(platform::Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                            nullptr)) {}
    bool Held() const { return file_.Valid(); }

private:
    platform::KernelHandle file_;
};

}  // namespace

// Installing into another folder than the installed one moves the product:
// the first copy goes, its folder too when nothing else is left in it; a file
// still in use goes when Windows restarts, with the folder, and the report
// says so; the new installation stands.
TEST_F(InstallTest, MovingTheProductRemovesTheFirstCopyAndNoOtherFile) {
    const struct {
        const char* name;
        std::vector<std::string> planted;
        const char* held;
        bool entered;  // the current directory in the first copy, where the chooser leaves it
        std::vector<std::string> staying;
    } cases[] = {
        {"only the installation, a killed run's leftovers with it", {STAGING_NAME(1), BACKUP_NAME(2)}, nullptr, false, {}},
        {"the installer's current directory in it", {}, nullptr, true, {}},
        {"a user's files beside it", {"notes.txt", "Orvantis.exe.old"}, nullptr, false, {"notes.txt", "Orvantis.exe.old"}},
        {"a member held open", {}, HOOK_DLL_NAME, false, {HOOK_DLL_NAME}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        const std::string first = temp / "first", second = temp / "Apps\\Orvantis";
        PressInstall(first);
        const std::vector<std::string> payload = InstalledBytes(first);
        for (const std::string& name : c.planted) WriteBytes(first + "\\" + name, "kept?");
        OpenNewWindow();
        ASSERT_EQ(wnd_->lbDest->Caption(), first);
        boxes_.Clear();
        CurrentDirectoryGuard guard;
        if (c.entered) EnterDirectory(first);
        {
            HeldFile held(c.held ? first + "\\" + c.held : std::string());
            ASSERT_EQ(held.Held(), c.held != nullptr);
            PressInstall(second);
        }
        EXPECT_EQ(InstalledBytes(second), payload);
        EXPECT_EQ(RegistryValue(ProductKey, "InstallDir"), second);
        EXPECT_EQ(LinkTarget(LinkIn(CSIDL_STARTMENU)), second + "\\" MAIN_EXE_NAME);
        EXPECT_FALSE(WindowOpen());
        for (const char* const* names : {SetupFiles, StagingFiles, BackupFiles})
            for (int i = 0; i < 3; ++i) {
                const bool stays = std::count(c.staying.begin(), c.staying.end(), names[i]) > 0;
                EXPECT_EQ(FileExists(first + "\\" + names[i]), stays) << names[i];
            }
        for (const std::string& name : c.planted) {
            if (std::count(c.staying.begin(), c.staying.end(), name)) {
                EXPECT_EQ(ReadBytes(first + "\\" + name), "kept?") << name;
            }
        }
        EXPECT_EQ(DirExists(first), !c.staying.empty());
        if (c.entered) {
            EXPECT_EQ(CurrentDirectory(), second) << "the product starts in its own folder";
        }
        ASSERT_EQ(boxes_.Calls().size(), 1u);
        std::string report = PRODUCT_NAME " has been installed.";
        if (c.held)
            report += "\n\nThese files of the earlier installation in " + first +
                      " are still in use and will be removed when Windows restarts:\n" + first + "\\" + c.held;
        EXPECT_EQ(boxes_.Calls()[0].text, report);
        const std::vector<std::string> scheduled =
            c.held ? std::vector<std::string>{first + "\\" + c.held, first} : std::vector<std::string>{};
        EXPECT_EQ(restarts_.Scheduled(), scheduled);
        restarts_.Clear();
        EXPECT_EQ(boxes_.Calls()[0].flags, static_cast<UINT>(MB_OK));
        boxes_.Clear();
        OpenNewWindow();
        ClearProduct();
    }
}

// Another spelling of the installed folder is that folder: nothing is
// removed, and the installation stays whole.
TEST_F(InstallTest, InstallingIntoTheSameFolderSpeltOtherwiseRemovesNothing) {
    MakeDirectory(temp_ / "Apps");
    const std::string installed = temp_ / "Apps\\Orvantis Folder";
    wchar_t shortName[MAX_PATH] = {};
    CreateDirectoryW(platform::Wide(installed).c_str(), nullptr);
    GetShortPathNameW(platform::Wide(installed).c_str(), shortName, MAX_PATH);
    std::string lower = installed;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string slashed = installed;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    for (const std::string& spelling : {temp_ / "Apps\\..\\Apps\\Orvantis Folder", slashed, lower,
                                        platform::Utf8(shortName), installed + "."}) {
        SCOPED_TRACE(spelling);
        PressInstall(installed);
        const std::vector<std::string> payload = InstalledBytes(installed);
        OpenNewWindow();
        boxes_.Clear();
        PressInstall(spelling);
        EXPECT_EQ(InstalledBytes(installed), payload);
        ASSERT_EQ(boxes_.Calls().size(), 1u);
        EXPECT_EQ(boxes_.Calls()[0].text, PRODUCT_NAME " has been installed.");
        boxes_.Clear();
        OpenNewWindow();
    }
}

// A box left unticked takes its shortcut away, so that the next start shows
// the ticks the user left; a missing shell folder or link is no failure, and a
// link that cannot go is named in the report.
TEST_F(InstallTest, AnUntickedBoxRemovesItsShortcut) {
    wnd_->cbDesktop->SetChecked(true);
    PressInstall(temp_ / "dest");
    ASSERT_TRUE(FileExists(LinkIn(CSIDL_DESKTOP)));
    OpenNewWindow();
    ASSERT_TRUE(wnd_->cbDesktop->Checked());
    wnd_->cbDesktop->SetChecked(false);
    wnd_->cbStartup->SetChecked(false);
    PressInstall(temp_ / "dest");
    EXPECT_FALSE(FileExists(LinkIn(CSIDL_DESKTOP)));
    EXPECT_FALSE(FileExists(LinkIn(CSIDL_STARTUP)));
    EXPECT_TRUE(FileExists(LinkIn(CSIDL_STARTMENU)));
    OpenNewWindow();
    EXPECT_FALSE(wnd_->cbDesktop->Checked());
    EXPECT_FALSE(wnd_->cbStartup->Checked());
    EXPECT_TRUE(wnd_->cbStart->Checked());

    // The Start menu's link held open; the Startup folder not to be found.
    boxes_.Clear();
    wnd_->cbStart->SetChecked(false);
    {
        HeldFile held(LinkIn(CSIDL_STARTMENU));
        ASSERT_TRUE(held.Held());
        platform::ScopedOverride<decltype(&::SHGetSpecialFolderLocation)> noStartup(
            &platform::Services::SHGetSpecialFolderLocation, NoStartupFolder);
        PressInstall(temp_ / "dest");
    }
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text,
              PRODUCT_NAME " has been installed.\n\nThese shortcuts could not be removed:\n" + LinkIn(CSIDL_STARTMENU));
    EXPECT_FALSE(WindowOpen());
}

namespace {

BOOL WINAPI RefusedRemoval(LPCWSTR) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

}  // namespace

TEST_F(InstallTest, NamesTheFirstCopysFolderWhenItStaysEmpty) {
    const std::string first = temp_ / "first", second = temp_ / "second";
    PressInstall(first);
    OpenNewWindow();
    boxes_.Clear();
    platform::ScopedOverride<decltype(&::RemoveDirectoryW)> refused(&platform::Services::RemoveDirectoryW,
                                                                    RefusedRemoval);
    PressInstall(second);
    for (const char* member : Members) EXPECT_FALSE(FileExists(first + "\\" + member)) << member;
    EXPECT_TRUE(DirExists(first));
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text, PRODUCT_NAME " has been installed.\n\nThe earlier installation in " + first +
                                          " could not be removed whole. These stayed:\n" + first);
    EXPECT_FALSE(WindowOpen());
}

namespace {

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string OldMember(int index) { return MixedBytes(1000 + index, 3); }
std::string NewMember(int index) { return MixedBytes(2000 + index, 9); }

const char* const OneQuestion =
    "This program is running and uses files that must be replaced:\n\n%s\n\nClose it and continue the installation?";
const char* const ManyQuestion =
    "These programs are running and use files that must be replaced:\n\n%s\n\nClose them and continue the "
    "installation?";

}  // namespace

// A reinstall over an installation whose members other programs hold: the
// programs found are named in a question, each by its main window's title; on
// Yes they are asked to close (every main window, the hidden ones too, not one
// disabled by a box of the program's own), each allowed the foreground first,
// and waited for, and the install goes on, the product's main program started
// again once from the new installation when it was closed. On No, after a
// wait in vain, or when nothing that holds the member can be found, "Cannot
// create file" names each file that the programs still hold, with them; the
// installation stays as it was and the window open, and a product closed for
// the install runs again from where it ran.
TEST_F(InstallTest, AsksToCloseTheProgramsThatHoldTheMembers) {
    const std::string dest = temp_ / "dest";
    const std::string mainExe = dest + "\\" MAIN_EXE_NAME, hook = dest + "\\" HOOK_DLL_NAME;
    const std::string system = "C:\\windows\\system32\\kernel32.dll";
    const DWORD product = 100, host = 200, bystander = 300, notes = 400;
    // Its path in other letters' case: the file system's comparison.
    const FakeProgram running{product, Upper(mainExe), {system}, PRODUCT_NAME, true, {mainExe}, ""};
    const FakeProgram hookHost{host, "C:\\Tools\\HookHost.exe", {system, hook}, "Hook Host", true, {hook}, ""};
    FakeProgram hiddenHookHost = hookHost, stubbornHookHost = hookHost;
    hiddenHookHost.title.clear();
    stubbornHookHost.closes = false;
    FakeProgram secondHookHost = stubbornHookHost;
    secondHookHost.processId = 500;
    secondHookHost.title = "Hook Host 2";
    // A program with its own question open: its main window disabled.
    const FakeProgram asking{notes, "C:\\Tools\\Notes.exe", {hook}, "Notes", true, {hook}, "Save changes?"};
    // Another program, which holds nothing of the product's.
    const FakeProgram other{bystander, "C:\\Tools\\Other.exe", {system}, "Other", true, {}, ""};
    FakeProgram scanner = other;
    scanner.holds = {hook};
    const std::string newProduct = "\"" + mainExe + "\" show=5", productAsItRan = "\"" + Upper(mainExe) + "\" show=5";
    const struct {
        const char* what;
        std::vector<FakeProgram> programs;
        bool launchTicked;
        int answer;
        std::string question;  // empty when none is asked
        std::string failure;   // empty for an install
        std::vector<DWORD> asked;
        std::string started;   // the product started, as a command line and show state; empty for none
        bool readOnlyMain;
        bool hookHeldForGood;  // by another handle, which no program closing lets go
    } cases[] = {
        {"the product's main program, started again though not ticked", {running, other}, false, IDYES,
         Format(OneQuestion, PRODUCT_NAME), "", {product, product}, newProduct, false, false},
        {"the product's main program, the launch ticked: started once", {running, other}, true, IDYES,
         Format(OneQuestion, PRODUCT_NAME), "", {product, product}, newProduct, false, false},
        {"another program with the hook library loaded, a hidden window alone", {other, hiddenHookHost}, false, IDYES,
         Format(OneQuestion, "HookHost.exe"), "", {host}, "", false, false},
        {"two programs", {running, hookHost, other}, false, IDYES,
         Format(ManyQuestion, PRODUCT_NAME "\nHook Host"), "", {product, product, host, host}, newProduct, false,
         false},
        {"a program that ignores the request", {other, stubbornHookHost}, false, IDYES,
         Format(OneQuestion, "Hook Host"), "Cannot create file " + hook + ". It is in use by Hook Host.", {host, host},
         "", false, false},
        {"two programs holding one file, both ignoring the request", {stubbornHookHost, secondHookHost}, false, IDYES,
         Format(ManyQuestion, "Hook Host\nHook Host 2"),
         "Cannot create file " + hook + ". It is in use by Hook Host, Hook Host 2.", {host, host, 500, 500}, "", false,
         false},
        {"the product closed, a program that keeps the hook library: the product started again as it ran",
         {running, stubbornHookHost}, true, IDYES, Format(ManyQuestion, PRODUCT_NAME "\nHook Host"),
         "Cannot create file " + hook + ". It is in use by Hook Host.", {product, product, host, host},
         productAsItRan, false, false},
        {"a program asking its own question: named by its main window, not asked again", {asking}, true, IDYES,
         Format(OneQuestion, "Notes"), "Cannot create file " + hook + ". It is in use by Notes.", {}, "", false,
         false},
        {"the user's No: each file with the programs that hold it", {running, hookHost, other}, true, IDNO,
         Format(ManyQuestion, PRODUCT_NAME "\nHook Host"),
         "Cannot create file " + mainExe + ". It is in use by " PRODUCT_NAME ".\nCannot create file " + hook +
             ". It is in use by Hook Host.",
         {}, "", false, false},
        {"held by nothing that can be found", {scanner}, true, IDYES, "", "Cannot create file " + hook + ".", {}, "",
         false, false},
        {"a read-only member, the product running", {running, other}, true, IDYES, "",
         "Cannot create file " + mainExe + ".", {}, "", true, false},
        {"the product closed, its library still held by another handle: started again as it ran", {running, other},
         false, IDYES, Format(OneQuestion, PRODUCT_NAME), "Cannot create file " + hook + ".", {product, product},
         productAsItRan, false, true},
    };
    std::string payload;
    for (int i = 0; i < 3; ++i) payload += Record(NewMember(i));
    FakePayloadResource newPayload(Compress(payload));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeDirectory(dest);
        for (int i = 0; i < 3; ++i) WriteBytes(dest + "\\" + Members[i], OldMember(i));
        if (c.readOnlyMain) SetFileAttributesW(platform::Wide(mainExe).c_str(), FILE_ATTRIBUTE_READONLY);
        OpenNewWindow();
        wnd_->cbLaunch->SetChecked(c.launchTicked);
        boxes_.AnswerQuestionsWith(c.answer);
        {
            FakeProcesses processes(c.programs);
            const HeldFile held(c.hookHeldForGood ? hook : temp_ / "nothing");
            PressInstall(dest);
            EXPECT_EQ(processes.AskedToClose(), c.asked);
            if (c.answer == IDYES && !c.question.empty()) {
                std::vector<DWORD> programs;
                for (const FakeProgram& program : c.programs)
                    if (program.processId != bystander) programs.push_back(program.processId);
                EXPECT_EQ(processes.AllowedForeground(), programs) << "each may bring its own question to the front";
                // One time for all: each wait has what the ones before left.
                const std::vector<DWORD>& waits = processes.Waits();
                ASSERT_FALSE(waits.empty());
                EXPECT_LE(waits[0], platform::ClosingPatience);
                EXPECT_GE(waits[0], platform::ClosingPatience - 1000);
                EXPECT_TRUE(std::is_sorted(waits.rbegin(), waits.rend()));
            } else {
                EXPECT_TRUE(processes.Waits().empty());
            }
            EXPECT_FALSE(processes.Ended(bystander)) << "never asked";
        }
        SetFileAttributesW(platform::Wide(mainExe).c_str(), FILE_ATTRIBUTE_NORMAL);
        std::vector<std::string> texts;
        for (const MessageBoxCall& box : boxes_.Calls()) texts.push_back(box.text);
        std::vector<std::string> expected;
        if (!c.question.empty()) expected.push_back(c.question);
        expected.push_back(c.failure.empty() ? PRODUCT_NAME " has been installed." : c.failure);
        EXPECT_EQ(texts, expected);
        if (!c.question.empty()) {
            EXPECT_EQ(boxes_.Calls()[0].caption, "Setup");
            EXPECT_EQ(boxes_.Calls()[0].flags, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION)) << "Yes the default";
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ReadBytes(dest + "\\" + Members[i]), c.failure.empty() ? NewMember(i) : OldMember(i)) << i;
        if (c.failure.empty()) {
            EXPECT_FALSE(WindowOpen());
        } else {
            EXPECT_EQ(boxes_.Calls().back().flags, static_cast<UINT>(MB_OK | MB_ICONERROR));
            EXPECT_EQ(RegistryValue(ProductKey, "InstallDir"), "<missing>");
            EXPECT_TRUE(WindowOpen()) << "the window stays for another try";
        }
        const std::string started = c.failure.empty() && c.launchTicked ? newProduct : c.started;
        EXPECT_EQ(launches_.Starts(), started.empty() ? std::vector<std::string>{} : std::vector<std::string>{started});
        boxes_.Clear();
        launches_.Clear();
        ClearProduct();
    }
}

namespace {

// This release's installation in dest, whole: its members byte for byte as a
// first install writes them, its record and entry, its shortcuts (the form's
// ticks, or every one).
void ExpectOnlyThisRelease(const std::vector<std::string>& payload, const std::string& dest, bool everyShortcut) {
    EXPECT_EQ(InstalledBytes(dest), payload);
    EXPECT_EQ(RegistryValue(ProductKey, "InstallDir"), dest);
    EXPECT_EQ(RegistryValue(UninstallKey, "DisplayName"), PRODUCT_NAME);
    for (int id : {CSIDL_STARTUP, CSIDL_STARTMENU, CSIDL_DESKTOP})
        EXPECT_EQ(LinkTarget(LinkIn(id)), id != CSIDL_DESKTOP || everyShortcut ? dest + "\\" MAIN_EXE_NAME : "") << id;
    for (const std::string& version : {EarliestVersion, EarlierVersion})
        EXPECT_FALSE(ReleaseLeftAnything(version)) << ReleaseName(version) << " left its key, entry or a shortcut";
}

}  // namespace

// Over earlier releases, Install leaves this one alone installed: the latest
// is replaced where it stands, the others' files go wherever they are not this
// installation's (as a move removes them, never the user's files), and every
// earlier release's shortcuts, key and entry go.
TEST_F(InstallTest, ReplacesEveryEarlierRelease) {
    const std::vector<std::string> payload = PayloadAsInstalled();
    const std::string earlier = temp_ / "Apps\\Earlier", earliest = temp_ / "Apps\\Earliest";
    InstallRelease(EarlierVersion, earlier);
    InstallRelease(EarliestVersion, earliest);
    WriteBytes(earliest + "\\notes.txt", "the user's");
    OpenNewWindow();
    ASSERT_EQ(wnd_->lbDest->Caption(), earlier);
    ASSERT_TRUE(wnd_->cbDesktop->Checked()) << "the latest earlier release's shortcuts ticked";
    boxes_.Clear();
    PressInstall(earlier);
    ExpectOnlyThisRelease(payload, earlier, true);
    for (const char* member : Members) EXPECT_FALSE(FileExists(earliest + "\\" + member)) << member;
    EXPECT_EQ(ReadBytes(earliest + "\\notes.txt"), "the user's");
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text, PRODUCT_NAME " has been installed.");

    // Into a folder of the user's choice: the proposed release's files go too,
    // with its folder.
    ClearProduct();
    InstallRelease(EarlierVersion, earlier);
    OpenNewWindow();
    PressInstall(temp_ / "chosen");
    ExpectOnlyThisRelease(payload, temp_ / "chosen", true);
    EXPECT_FALSE(DirExists(earlier));
}

namespace {

std::string EntryOfRelease;
LSTATUS WINAPI RefuseReleaseEntry(HKEY root, LPCWSTR subKey) {
    if (platform::Utf8(subKey) == EntryOfRelease) return ERROR_ACCESS_DENIED;
    return RegDeleteKeyW(root, subKey);
}

}  // namespace

// What of an earlier release cannot go is named in the report, after the
// release; the rest goes all the same. A record whose folder is gone goes with
// its shortcuts; one that names no folder to be found stays whole, its entry
// leading to its own uninstaller; an entry that cannot be deleted keeps the
// key, so that the next install finds the release again. A later release
// whose record names no installation is no later release installed: this one
// installs, and leaves its records and shortcuts alone.
TEST_F(InstallTest, NamesWhatStaysOfAnEarlierRelease) {
    const std::string earlier = temp_ / "Earlier", dest = temp_ / "dest";
    const std::string key = "HKEY_LOCAL_MACHINE\\" + ReleaseKey(EarlierVersion),
                      entry = "HKEY_LOCAL_MACHINE\\" + ReleaseEntryKey(EarlierVersion);
    const struct {
        const char* name;
        std::function<void()> arrange;
        const char* held;  // a file of the release's held open: it goes when Windows restarts
        bool entryRefused;
        std::vector<std::string> stayed;
        bool found;  // the release is found again afterwards
    } cases[] = {
        {"a file held", [] {}, HOOK_DLL_NAME, false, {}, false},
        {"its folder gone", [&] { RemoveTree(earlier); }, nullptr, false, {}, false},
        {"its main program gone", [&] { DeleteFileW(platform::Wide(earlier + "\\" MAIN_EXE_NAME).c_str()); },
         nullptr, false, {}, false},
        {"a record that names no folder to be found", [] { RecordRelease(EarlierVersion, "Earlier"); }, nullptr,
         false, {entry, key}, true},
        {"an entry that cannot be deleted", [] {}, nullptr, true, {entry}, true},
    };
    RecordRelease(LaterVersion, temp_ / "Later, gone");
    WriteBytes(ReleaseLink(LaterVersion, CSIDL_DESKTOP), "a later release's shortcut");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstallRelease(EarlierVersion, earlier);
        c.arrange();
        OpenNewWindow();
        boxes_.Clear();
        {
            HeldFile held(c.held ? earlier + "\\" + c.held : std::string());
            EntryOfRelease = c.entryRefused ? ReleaseEntryKey(EarlierVersion) : std::string();
            platform::ScopedOverride<decltype(&::RegDeleteKeyW)> refusing(&platform::Services::RegDeleteKeyW,
                                                                          RefuseReleaseEntry);
            PressInstall(dest);
        }
        EXPECT_FALSE(WindowOpen());
        std::string report = PRODUCT_NAME " has been installed.";
        if (!c.stayed.empty())
            report += "\n\n" + ReleaseName(EarlierVersion) + " could not be removed whole. These stayed:";
        for (const std::string& path : c.stayed) report += "\n" + path;
        if (c.held)
            report += "\n\nThese files of " + ReleaseName(EarlierVersion) +
                      " are still in use and will be removed when Windows restarts:\n" + earlier + "\\" + c.held;
        const std::vector<std::string> scheduled =
            c.held ? std::vector<std::string>{earlier + "\\" + c.held, earlier} : std::vector<std::string>{};
        EXPECT_EQ(restarts_.Scheduled(), scheduled);
        restarts_.Clear();
        ASSERT_EQ(boxes_.Calls().size(), 1u);
        EXPECT_EQ(boxes_.Calls()[0].text, report);
        const TInstalledReleases releases = FindInstalledReleases();
        const bool found = std::any_of(releases.found.begin(), releases.found.end(), [](const TRelease& release) {
            return release.name == ReleaseName(EarlierVersion);
        });
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(RegistryValue(HKEY_LOCAL_MACHINE, ReleaseKey(LaterVersion), "InstallDir"), temp_ / "Later, gone");
        EXPECT_EQ(RegistryValue(HKEY_LOCAL_MACHINE, ReleaseEntryKey(LaterVersion), "DisplayName"),
                  ReleaseName(LaterVersion));
        EXPECT_EQ(ReadBytes(ReleaseLink(LaterVersion, CSIDL_DESKTOP)), "a later release's shortcut");
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, platform::Wide(ReleaseEntryKey(EarlierVersion)).c_str());
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, platform::Wide(ReleaseKey(EarlierVersion)).c_str());
        RemoveTree(earlier);
    }
}

// An earlier release recorded under another spelling of the folder installed
// into is that folder: the files there are the new installation's and stay,
// and the release's records go.
TEST_F(InstallTest, AnEarlierReleaseInTheFolderSpeltOtherwiseLeavesTheNewFiles) {
    const std::vector<std::string> payload = PayloadAsInstalled();
    MakeDirectory(temp_ / "Apps");
    const std::string installed = temp_ / "Apps\\Orvantis Folder";
    MakeDirectory(installed);
    wchar_t shortName[MAX_PATH] = {};
    GetShortPathNameW(platform::Wide(installed).c_str(), shortName, MAX_PATH);
    std::string slashed = installed;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    for (const std::string& spelling : {temp_ / "Apps\\..\\Apps\\Orvantis Folder", slashed, Upper(installed),
                                        platform::Utf8(shortName), installed + "."}) {
        SCOPED_TRACE(spelling);
        ClearProduct();
        InstallRelease(EarlierVersion, installed);
        RecordRelease(EarlierVersion, spelling);
        OpenNewWindow();
        ASSERT_EQ(wnd_->lbDest->Caption(), spelling);
        boxes_.Clear();
        PressInstall(installed);
        EXPECT_EQ(InstalledBytes(installed), payload);
        EXPECT_FALSE(ReleaseLeftAnything(EarlierVersion));
        ASSERT_EQ(boxes_.Calls().size(), 1u);
        EXPECT_EQ(boxes_.Calls()[0].text, PRODUCT_NAME " has been installed.");
    }
}

// While the programs are waited for, the setup window keeps painting (a box
// closed over it, another program's window moved away), and what the user
// presses meanwhile is dropped: Enter then starts no second install.
TEST_F(InstallTest, PaintsAndDropsInputWhileItWaits) {
    const std::string dest = temp_ / "dest", hook = dest + "\\" HOOK_DLL_NAME;
    PressInstall(dest);
    OpenNewWindow();
    boxes_.Clear();
    FakeProcesses processes({{200, "C:\\Tools\\HookHost.exe", {hook}, "Hook Host", false, {hook}, ""}});
    bool paintedMeanwhile = false;
    processes.OnEachWait([&](int wait) {
        if (wait == 0) {
            InvalidateRect(wnd_->Handle(), nullptr, TRUE);
            PostMessageW(wnd_->btInstall->Handle(), WM_KEYDOWN, VK_RETURN, 1);
            PostMessageW(wnd_->btInstall->Handle(), WM_KEYUP, VK_RETURN, static_cast<LPARAM>(0xC0000001u));
        } else {
            paintedMeanwhile = !GetUpdateRect(wnd_->Handle(), nullptr, FALSE);
        }
    });
    PressInstall(dest);
    EXPECT_TRUE(paintedMeanwhile);
    std::vector<std::string> texts;
    for (const MessageBoxCall& box : boxes_.Calls()) texts.push_back(box.text);
    EXPECT_EQ(texts, (std::vector<std::string>{Format(OneQuestion, "Hook Host"),
                                               "Cannot create file " + hook + ". It is in use by Hook Host."}));
}

// A move while the product runs from the first copy: the programs that hold
// its files are found with the destination's, before anything is written, and
// named in one question. On Yes they close, the product moves and starts from
// its new folder, once; on No nothing is installed or removed, and the message
// names the file that the product holds.
TEST_F(InstallTest, AMoveClosesTheProgramsOfTheFirstCopyToo) {
    const std::string first = temp_ / "first", second = temp_ / "second";
    const std::string firstMain = first + "\\" MAIN_EXE_NAME, secondMain = second + "\\" MAIN_EXE_NAME;
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
        PressInstall(first);
        OpenNewWindow();
        boxes_.Clear();
        launches_.Clear();
        boxes_.AnswerQuestionsWith(answer);
        {
            FakeProcesses processes({{100, firstMain, {}, PRODUCT_NAME, true, {firstMain}, ""}});
            PressInstall(second);
            const std::vector<DWORD> asked = answer == IDYES ? std::vector<DWORD>{100, 100} : std::vector<DWORD>{};
            EXPECT_EQ(processes.AskedToClose(), asked);
        }
        const std::string outcome = answer == IDYES
                                        ? PRODUCT_NAME " has been installed."
                                        : "Cannot remove file " + firstMain + ". It is in use by " PRODUCT_NAME ".";
        std::vector<std::string> texts;
        for (const MessageBoxCall& box : boxes_.Calls()) texts.push_back(box.text);
        EXPECT_EQ(texts, (std::vector<std::string>{Format(OneQuestion, PRODUCT_NAME), outcome}));
        EXPECT_EQ(FileExists(secondMain), answer == IDYES);
        EXPECT_EQ(FileExists(firstMain), answer == IDNO);
        EXPECT_EQ(RegistryValue(ProductKey, "InstallDir"), answer == IDYES ? second : first);
        const std::vector<std::string> started =
            answer == IDYES ? std::vector<std::string>{"\"" + secondMain + "\" show=5"} : std::vector<std::string>{};
        EXPECT_EQ(launches_.Starts(), started);
        ClearProduct();
        RemoveTree(first);
        RemoveTree(second);
    }
}

// A box left unticked takes away the product's shortcut only: a user's own
// link of the same name to another program stays.
TEST_F(InstallTest, AnUntickedBoxLeavesAUsersOwnLinkOfTheName) {
    const std::string other = temp_ / "Tools\\Notes.exe";
    CreateSpecialFolderLink(other, PRODUCT_NAME, CSIDL_DESKTOP, false);
    PressInstall(temp_ / "dest");
    EXPECT_EQ(LinkTarget(LinkIn(CSIDL_DESKTOP)), other);
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text, PRODUCT_NAME " has been installed.");
}

// A move removes the first copy's folder and the folders made for it, each
// once empty, never one that holds anything else nor one that the install did
// not make; a reinstall keeps the record of what the first install made.
TEST_F(InstallTest, AMoveRemovesTheFoldersThatTheFirstInstallMade) {
    const struct {
        const char* name;
        std::string first;      // below temp_
        std::string created;    // recorded, below temp_; empty for none made
        std::string usersFile;  // below temp_; empty for none
        std::vector<std::string> staying;  // folders, below temp_
    } cases[] = {
        {"folders made on the way", "Made\\Deeper\\Orvantis", "Made", "", {"Existing"}},
        {"a user's file in a folder made on the way", "Made\\Deeper\\Orvantis", "Made", "Made\\Deeper\\notes.txt",
         {"Made", "Made\\Deeper", "Existing"}},
        {"a folder made in one that was there", "Existing\\Orvantis", "Existing\\Orvantis", "", {"Existing"}},
        {"a folder of the user's", "Existing", "", "", {"Existing"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        MakeDirectory(temp / "Existing");
        PressInstall(temp / c.first);
        OpenNewWindow();
        PressInstall(temp / c.first);
        EXPECT_EQ(RegistryValue(ProductKey, "CreatedFolder"), c.created.empty() ? "" : temp / c.created)
            << "kept by a reinstall";
        if (!c.usersFile.empty()) WriteBytes(temp / c.usersFile, "the user's");
        OpenNewWindow();
        PressInstall(temp / "Moved");
        EXPECT_EQ(DirExists(temp / c.first), c.first == "Existing");
        for (const std::string& folder : {std::string("Made"), std::string("Made\\Deeper"), std::string("Existing")})
            EXPECT_EQ(DirExists(temp / folder),
                      std::count(c.staying.begin(), c.staying.end(), folder) > 0)
                << folder;
        EXPECT_EQ(RegistryValue(ProductKey, "CreatedFolder"), temp / "Moved");
        ClearProduct();
        OpenNewWindow();
    }
}

// The folder recorded as made for the installation is the outermost that
// leads to it of those made by this window's installs, a failed attempt's too,
// and by the installations it replaces: a move within the folders that the
// first install made, an upgrade in place over an earlier release.
TEST_F(InstallTest, RecordsTheOutermostFolderMadeForTheInstallation) {
    const struct {
        const char* name;
        std::function<void(const TempDir&)> before;  // what stands before the window opens
        std::string dest;                            // below the scratch folder
        std::string created;                         // below the scratch folder
    } cases[] = {
        {"a move within the folders made for the first copy",
         [this](const TempDir& temp) { PressInstall(temp / "Apps\\Orvantis"); },
         "Apps\\Orvantis 2", "Apps"},
        {"an upgrade in place over an earlier release that made its folders",
         [](const TempDir& temp) {
             InstallRelease(EarlierVersion, temp / "Made\\Earlier");
             SetRegistryText(ReleaseKey(EarlierVersion), "CreatedFolder", temp / "Made");
         },
         "Made\\Earlier", "Made"},
        {"an upgrade in place over an earlier release from before the record",
         [](const TempDir& temp) { InstallRelease(EarlierVersion, temp / "Old\\Earlier"); }, "Old\\Earlier",
         "Old\\Earlier"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        c.before(temp);
        OpenNewWindow();
        PressInstall(temp / c.dest);
        EXPECT_FALSE(WindowOpen());
        EXPECT_EQ(RegistryValue(ProductKey, "CreatedFolder"), temp / c.created);
        ClearProduct();
    }
}

// An install that failed after making its folders (the user's No to closing
// the first copy's product) leaves them recorded by the install that follows
// in the same window.
TEST_F(InstallTest, AnAttemptThatFailedLeavesItsFoldersToTheNextOne) {
    const std::string first = temp_ / "first", firstMain = first + "\\" MAIN_EXE_NAME;
    PressInstall(first);
    OpenNewWindow();
    FakeProcesses processes({{100, firstMain, {}, PRODUCT_NAME, true, {firstMain}, ""}});
    boxes_.AnswerQuestionsWith(IDNO);
    PressInstall(temp_ / "New\\Orvantis");
    ASSERT_TRUE(WindowOpen());
    ASSERT_TRUE(DirExists(temp_ / "New\\Orvantis"));
    boxes_.AnswerQuestionsWith(IDYES);
    PressInstall(temp_ / "New\\Orvantis");
    EXPECT_FALSE(WindowOpen());
    EXPECT_EQ(RegistryValue(ProductKey, "CreatedFolder"), temp_ / "New");
}

// While the first copy's main program stays (it cannot even be scheduled for
// deletion), its uninstaller stays too, to remove it later.
TEST_F(InstallTest, AMoveKeepsTheFirstCopysUninstallerWhileItsProgramStays) {
    const std::string first = temp_ / "first";
    PressInstall(first);
    OpenNewWindow();
    boxes_.Clear();
    restarts_.RefuseScheduling();
    {
        HeldFile held(first + "\\" MAIN_EXE_NAME);
        ASSERT_TRUE(held.Held());
        PressInstall(temp_ / "second");
    }
    EXPECT_TRUE(FileExists(first + "\\" UNINSTALLER_NAME));
    EXPECT_FALSE(FileExists(first + "\\" HOOK_DLL_NAME));
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text, PRODUCT_NAME " has been installed.\n\nThe earlier installation in " + first +
                                          " could not be removed whole. These stayed:\n" + first +
                                          "\\" MAIN_EXE_NAME "\n" + first + "\\" UNINSTALLER_NAME);
}
