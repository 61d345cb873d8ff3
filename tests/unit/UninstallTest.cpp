// The product's uninstaller run over real copies of the product in scratch
// folders, the prefix's registry and real shortcuts; the seam answers its
// questions, records its messages and stands in for starting its last step
// and for what the system refuses on demand only.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Product.h"
#include "TestSupport.h"
#include "UninstallCore.h"
#include "platform/Handles.h"
#include "platform/InstallationLock.h"
#include "setup/SetupUtils.h"

using namespace testing_support;

namespace {

const char* const ProductKey = PRODUCT_REG_KEY;
const char* const UninstallKey = UNINSTALL_REG_KEY;
const char* const Members[] = {MAIN_EXE_NAME, HOOK_DLL_NAME, UNINSTALLER_NAME};
const char* const BuiltMembers[] = {DEMO_MAIN, DEMO_HOOK, DEMO_UNINSTALL};
const int LinkFolders[] = {CSIDL_STARTUP, CSIDL_STARTMENU, CSIDL_DESKTOP};

std::string LinkIn(int folderId) { return ShellFolder(folderId) + "\\" PRODUCT_NAME ".lnk"; }

class UninstallTest : public testing::Test {
protected:
    void SetUp() override {
        ClearProduct();
        restarts_.Clear();
    }
    void TearDown() override { ClearProduct(); }

    static void ClearProduct() {
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, ProductKey);
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, UninstallKey);
        for (int id : LinkFolders) DeleteFileW(platform::Wide(LinkIn(id)).c_str());
    }

    // The product's three files in folder, as an install leaves them.
    static void PlaceProduct(const std::string& folder) {
        MakeDirectory(folder);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(CopyFileW(platform::Wide(BuiltMembers[i]).c_str(),
                                  platform::Wide(folder + "\\" + Members[i]).c_str(), FALSE));
    }

    // Files of the user's with the product's names, and the uninstaller.
    static void PlaceUsersFiles(const std::string& folder) {
        MakeDirectory(folder);
        for (int i = 0; i < 2; ++i) WriteBytes(folder + "\\" + Members[i], "the user's own file");
        ASSERT_TRUE(CopyFileW(platform::Wide(DEMO_UNINSTALL).c_str(),
                              platform::Wide(folder + "\\" UNINSTALLER_NAME).c_str(), FALSE));
    }

    static void Record(const std::string& installDir) {
        SetValue(ProductKey, "InstallDir", installDir);
        SetValue(UninstallKey, "DisplayName", PRODUCT_NAME);
    }

    static void SetValue(const char* key, const char* name, const std::string& text) {
        HKEY opened;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
        RegCloseKey(opened);
    }

    // The product as an install into folder leaves it: its files, the record
    // naming folder, the shortcuts starting its main program.
    static void Install(const std::string& folder) {
        PlaceProduct(folder);
        Record(folder);
        PlaceShortcuts(folder);
    }

    static void PlaceShortcuts(const std::string& installDir) {
        for (int id : LinkFolders)
            CreateSpecialFolderLink(installDir + "\\" MAIN_EXE_NAME, PRODUCT_NAME, id, id == CSIDL_STARTUP);
    }

    static bool Recorded() { return RegistryValue(HKEY_LOCAL_MACHINE, ProductKey, "InstallDir") != "<missing>"; }
    static bool Listed() {
        return RegistryValue(HKEY_LOCAL_MACHINE, UninstallKey, "DisplayName") != "<missing>";
    }

    // Whether the product's names stand in folder: its files, or the user's.
    static bool ProductFilesIn(const std::string& folder) {
        return FileExists(folder + "\\" MAIN_EXE_NAME) && FileExists(folder + "\\" HOOK_DLL_NAME);
    }

    static bool ShortcutsTo(const std::string& folder) {
        for (int id : LinkFolders)
            if (LinkTarget(LinkIn(id)) != folder + "\\" MAIN_EXE_NAME) return false;
        return true;
    }

    static bool NoShortcuts() {
        for (int id : LinkFolders)
            if (FileExists(LinkIn(id))) return false;
        return true;
    }

    // Runs the uninstaller of folder; its last step is recorded, not started.
    int Uninstall(const std::string& folder, bool quiet = false) {
        ProcessStartRecorder starts;
        const int code = uninstall::Uninstall(platform::Wide(folder + "\\" UNINSTALLER_NAME).c_str(), quiet);
        finisherStarted_ = !starts.Starts().empty() &&
                           starts.Starts()[0].find("/finish") != std::string::npos &&
                           starts.Starts()[0].find(folder) != std::string::npos;
        return code;
    }

    std::string LastMessage() const { return boxes_.Calls().empty() ? "" : boxes_.Calls().back().text; }

    MessageBoxRecorder boxes_;
    // Deletions at the next restart recorded, not scheduled.
    RestartDeletionRecorder restarts_;
    bool finisherStarted_ = false;
};

// The short (8.3) name of an existing path, or the path when it has none.
std::string ShortName(const std::string& path) {
    wchar_t shortPath[MAX_PATH] = {};
    GetShortPathNameW(platform::Wide(path).c_str(), shortPath, MAX_PATH);
    return platform::Utf8(shortPath);
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string WithSlashes(std::string text) {
    for (char& c : text)
        if (c == '\\') c = '/';
    return text;
}

// Which folder the record names, and how it is written.
enum class RecordOf { Nothing, Here, HereInCapitals, HereByShortName, HereWithSeparator, HereWithSlashes, Elsewhere };

struct OwnershipCase {
    const char* what;
    RecordOf record;
    bool productHere;  // else the user's files with the product's names
    int exitCode;
    bool removesHere, removesRecord;
    const char* told;
};

const OwnershipCase OwnershipCases[] = {
    {"the record names its folder", RecordOf::Here, true, uninstall::Removed, true, true,
     PRODUCT_NAME " has been removed."},
    {"the record names its folder in capitals", RecordOf::HereInCapitals, true, uninstall::Removed, true, true,
     PRODUCT_NAME " has been removed."},
    {"the record names its folder by its short name", RecordOf::HereByShortName, true, uninstall::Removed, true, true,
     PRODUCT_NAME " has been removed."},
    {"the record names its folder with a separator", RecordOf::HereWithSeparator, true, uninstall::Removed, true,
     true, PRODUCT_NAME " has been removed."},
    {"the record names its folder with slashes", RecordOf::HereWithSlashes, true, uninstall::Removed, true, true,
     PRODUCT_NAME " has been removed."},
    {"the record names another installation", RecordOf::Elsewhere, true, uninstall::Removed, true, false,
     "has been removed.\n\nThe installation in "},
    {"nothing is recorded", RecordOf::Nothing, true, uninstall::Removed, true, false,
     PRODUCT_NAME " has been removed."},
    {"the user's files, another installation recorded", RecordOf::Elsewhere, false, uninstall::Incomplete, false,
     false, "Start the " UNINSTALLER_NAME " that is in the installation folder."},
    {"the user's files, nothing recorded", RecordOf::Nothing, false, uninstall::Incomplete, false, false,
     PRODUCT_NAME " is not installed."},
};

std::string RecordFor(RecordOf record, const std::string& here, const std::string& elsewhere) {
    switch (record) {
    case RecordOf::Here: return here;
    case RecordOf::HereInCapitals: return Upper(here);
    case RecordOf::HereByShortName: return ShortName(here);
    case RecordOf::HereWithSeparator: return here + "\\";
    case RecordOf::HereWithSlashes: return WithSlashes(here);
    case RecordOf::Elsewhere: return elsewhere;
    case RecordOf::Nothing: break;
    }
    return "";
}

TEST_F(UninstallTest, RemovesItsOwnCopyAndWhatBelongsToIt) {
    for (const OwnershipCase& row : OwnershipCases) {
        SCOPED_TRACE(row.what);
        TempDir scratch;
        const std::string here = scratch / "Orvantis Copy Folder", elsewhere = scratch / "Installed";
        const bool otherInstalled = row.record == RecordOf::Elsewhere;
        if (row.productHere)
            PlaceProduct(here);
        else
            PlaceUsersFiles(here);
        if (otherInstalled) PlaceProduct(elsewhere);
        if (row.record != RecordOf::Nothing) Record(RecordFor(row.record, here, elsewhere));
        const std::string linked = otherInstalled ? elsewhere : here;
        PlaceShortcuts(linked);

        EXPECT_EQ(Uninstall(here), row.exitCode);
        EXPECT_EQ(ProductFilesIn(here), !row.removesHere);
        if (!row.productHere) {
            EXPECT_EQ(ReadBytes(here + "\\" MAIN_EXE_NAME), "the user's own file");
        }
        EXPECT_EQ(finisherStarted_, row.removesHere);
        EXPECT_EQ(Recorded(), row.record != RecordOf::Nothing && !row.removesRecord);
        EXPECT_EQ(Listed(), row.record != RecordOf::Nothing && !row.removesRecord);
        if (otherInstalled) {
            EXPECT_TRUE(ProductFilesIn(elsewhere));
        }
        // Shortcuts go with the copy they start, and only with it.
        EXPECT_EQ(NoShortcuts(), linked == here && row.removesHere);
        if (linked == elsewhere) {
            EXPECT_TRUE(ShortcutsTo(elsewhere));
        }
        EXPECT_NE(LastMessage().find(row.told), std::string::npos) << LastMessage();
        ClearProduct();
        boxes_.Clear();
    }
}

TEST_F(UninstallTest, TheUsersNoRemovesNothing) {
    TempDir scratch;
    const std::string here = scratch / "Orvantis";
    Install(here);
    boxes_.AnswerQuestionsWith(IDNO);
    EXPECT_EQ(Uninstall(here), uninstall::Cancelled);
    EXPECT_TRUE(ProductFilesIn(here));
    EXPECT_TRUE(Recorded() && Listed() && ShortcutsTo(here));
    EXPECT_FALSE(finisherStarted_);
}

// A file that something still holds after the programs have closed goes when
// Windows restarts, and the message says so; one that cannot even be
// scheduled keeps the shortcuts, the record and the entry, which find the
// uninstaller again.
TEST_F(UninstallTest, AFileStillHeldGoesAtRestartOrKeepsTheEntry) {
    for (const bool canSchedule : {true, false}) {
        SCOPED_TRACE(canSchedule ? "scheduled" : "cannot be scheduled");
        TempDir scratch;
        const std::string here = scratch / "Orvantis";
        Install(here);
        if (!canSchedule) restarts_.RefuseScheduling();
        {
            HANDLE held = CreateFileW(platform::Wide(here + "\\" HOOK_DLL_NAME).c_str(), GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
            EXPECT_EQ(Uninstall(here), canSchedule ? uninstall::Removed : uninstall::Incomplete);
            CloseHandle(held);
        }
        EXPECT_FALSE(FileExists(here + "\\" MAIN_EXE_NAME));
        if (canSchedule) {
            EXPECT_EQ(restarts_.Scheduled(), std::vector<std::string>{here + "\\" HOOK_DLL_NAME});
            EXPECT_NE(LastMessage().find("will be removed when Windows restarts:\n\n" + here + "\\" HOOK_DLL_NAME),
                      std::string::npos)
                << LastMessage();
            EXPECT_FALSE(Recorded() || Listed());
            EXPECT_TRUE(NoShortcuts());
        } else {
            EXPECT_NE(LastMessage().find("stays in the list of installed programs"), std::string::npos)
                << LastMessage();
            EXPECT_TRUE(Recorded() && Listed() && ShortcutsTo(here));
            EXPECT_FALSE(finisherStarted_);
        }
        ClearProduct();
        restarts_.Clear();
    }
}

// A name of the product's planted as a second name of a file elsewhere is
// not the product's file: it is left untouched, with the file it names, and
// the removal stops before the record, which finds the uninstaller again.
TEST_F(UninstallTest, LeavesANamePlantedOnAnotherFile) {
    TempDir scratch;
    const std::string here = scratch / "Orvantis", outside = scratch / "outside.dll";
    Install(here);
    WriteBytes(outside, "a file outside the folder");
    const std::string planted = here + "\\" HOOK_DLL_NAME;
    DeleteFileW(platform::Wide(planted).c_str());
    ASSERT_TRUE(CreateHardLinkW(platform::Wide(planted).c_str(), platform::Wide(outside).c_str(), nullptr));

    EXPECT_EQ(Uninstall(here), uninstall::Incomplete);
    EXPECT_EQ(ReadBytes(outside), "a file outside the folder");
    EXPECT_EQ(ReadBytes(planted), "a file outside the folder");
    EXPECT_TRUE(restarts_.Scheduled().empty());
    EXPECT_NE(LastMessage().find("could not be removed:\n\n" + planted), std::string::npos) << LastMessage();
    EXPECT_TRUE(Recorded() && Listed() && ShortcutsTo(here));
}

LSTATUS WINAPI RefuseEntryKey(HKEY root, LPCWSTR subKey) {
    if (platform::Utf8(subKey) == UninstallKey) return ERROR_ACCESS_DENIED;
    return RegDeleteKeyW(root, subKey);
}

// An entry that cannot be deleted keeps the uninstaller that it starts, and
// the message says so.
TEST_F(UninstallTest, AnEntryThatStaysKeepsItsUninstaller) {
    TempDir scratch;
    const std::string here = scratch / "Orvantis";
    PlaceProduct(here);
    Record(here);
    platform::ScopedOverride<decltype(&::RegDeleteKeyW)> refused(&platform::Services::RegDeleteKeyW, RefuseEntryKey);
    EXPECT_EQ(Uninstall(here), uninstall::Incomplete);
    EXPECT_TRUE(Listed());
    EXPECT_FALSE(finisherStarted_);
    EXPECT_TRUE(FileExists(here + "\\" UNINSTALLER_NAME));
    EXPECT_NE(LastMessage().find("stays in the list of installed programs"), std::string::npos) << LastMessage();
}

// The last step's copy cannot be started: the uninstaller's own file and the
// folder go when Windows restarts.
TEST_F(UninstallTest, WithoutItsLastStepItsOwnFileGoesAtRestart) {
    TempDir scratch;
    const std::string here = scratch / "Orvantis";
    PlaceProduct(here);
    Record(here);
    ProcessStartRecorder starts;
    starts.FailStarts();
    EXPECT_EQ(uninstall::Uninstall(platform::Wide(here + "\\" UNINSTALLER_NAME).c_str(), true), uninstall::Removed);
    EXPECT_EQ(restarts_.Scheduled(), (std::vector<std::string>{here + "\\" UNINSTALLER_NAME, here}));
    EXPECT_FALSE(Recorded() || Listed());
}

}  // namespace

// One installer or uninstaller of the product at a time: while another holds
// the lock, the uninstaller says so (with /quiet without a word), removes
// nothing and ends with its failure code.
TEST_F(UninstallTest, RemovesNothingWhileAnotherInstallationRuns) {
    TempDir scratch;
    const std::string here = scratch / "Orvantis";
    Install(here);
    const platform::InstallationLock other(L"" PRODUCT_LOCK_NAME);
    ASSERT_FALSE(other.HeldByAnother());
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "quiet" : "asking");
        boxes_.Clear();
        EXPECT_EQ(Uninstall(here, quiet), uninstall::Incomplete);
        EXPECT_TRUE(ProductFilesIn(here) && FileExists(here + "\\" UNINSTALLER_NAME));
        EXPECT_TRUE(Recorded() && Listed() && ShortcutsTo(here));
        EXPECT_FALSE(finisherStarted_);
        if (quiet) {
            EXPECT_TRUE(boxes_.Calls().empty());
            continue;
        }
        ASSERT_EQ(boxes_.Calls().size(), 1u);
        EXPECT_EQ(boxes_.Calls()[0].text, "An installation or removal of " PRODUCT_FAMILY
                                          " is already running on this computer. Wait until it has finished, then "
                                          "start the uninstaller again.");
        EXPECT_EQ(boxes_.Calls()[0].flags, static_cast<UINT>(MB_OK | MB_ICONERROR));
    }
}

namespace {

// The handle of the lock that the last step's copy inherits, as that copy
// holds it: a duplicate of the handle its command line names, which must be
// inheritable; none until the copy is started. The copy is not started for
// real: the test runs its part.
HANDLE inheritedLock = nullptr;

BOOL WINAPI InheritLock(LPCWSTR, LPWSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL inherit,
                        DWORD, LPVOID, LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION) {
    const std::wstring line = commandLine;
    const std::wstring::size_type finish = line.find(L" /finish ");
    if (!inherit || finish == std::wstring::npos) return FALSE;
    const HANDLE lock = reinterpret_cast<HANDLE>(
        static_cast<UINT_PTR>(std::wcstoull(line.c_str() + line.find(L' ', finish + 9) + 1, nullptr, 10)));
    DWORD flags = 0;
    if (!GetHandleInformation(lock, &flags) || !(flags & HANDLE_FLAG_INHERIT)) return FALSE;
    return DuplicateHandle(GetCurrentProcess(), lock, GetCurrentProcess(), &inheritedLock, 0, FALSE,
                           DUPLICATE_SAME_ACCESS);
}

bool LockHeld() { return platform::InstallationLock(L"" PRODUCT_LOCK_NAME).HeldByAnother(); }

}  // namespace

// The last step, a copy of the uninstaller that removes its file and the
// folder once it has ended, inherits the lock and holds it until it is done:
// no installer starts while the folder is removed.
TEST_F(UninstallTest, ItsLastStepHoldsTheLockUntilItIsDone) {
    TempDir scratch;
    const std::string here = scratch / "Orvantis";
    Install(here);
    {
        platform::ScopedOverride<decltype(&::CreateProcessW)> start(&platform::Services::CreateProcessW, InheritLock);
        EXPECT_EQ(uninstall::Uninstall(platform::Wide(here + "\\" UNINSTALLER_NAME).c_str(), true),
                  uninstall::Removed);
    }
    ASSERT_NE(inheritedLock, nullptr) << "the copy is started with an inheritable handle of the lock";
    EXPECT_TRUE(LockHeld()) << "the uninstaller has ended; its copy holds the lock";
    const HANDLE uninstallerEnded = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    // The record names no folder made: the folder itself is handed as made.
    const platform::WideText folder = platform::Wide(here);
    EXPECT_EQ(uninstall::Finish(uninstallerEnded, inheritedLock, folder.c_str(), folder.c_str()), uninstall::Removed);
    inheritedLock = nullptr;
    EXPECT_FALSE(DirExists(here));
    EXPECT_FALSE(LockHeld()) << "the copy lets the lock go once it is done";
}

// The folders that the install made on the way to the product's folder, as
// its record names the uppermost, go with the folder, each once it is empty:
// never one that holds anything else, never one that does not lead to the
// folder, and none when the record names another installation. The folder
// itself goes only when the install made it, or did not record what it made
// (an install from before the record).
TEST_F(UninstallTest, ItsLastStepRemovesTheFoldersTheInstallMade) {
    const struct {
        const char* name;
        const char* created;    // recorded, below the scratch folder; nullptr for no record
        std::string usersFile;  // below the scratch folder; empty for none
        bool recordNamesHere;
        std::vector<std::string> staying;  // folders below the scratch folder
    } cases[] = {
        {"made on the way", "Made", "", true, {"Elsewhere"}},
        {"a user's file on the way", "Made", "Made\\Deeper\\notes.txt", true,
         {"Made", "Made\\Deeper", "Elsewhere"}},
        {"a made folder that does not lead here", "Elsewhere", "", true,
         {"Made", "Made\\Deeper", "Made\\Deeper\\Orvantis", "Elsewhere"}},
        {"no folder made", "", "", true, {"Made", "Made\\Deeper", "Made\\Deeper\\Orvantis", "Elsewhere"}},
        {"an install from before the record", nullptr, "", true, {"Made", "Made\\Deeper", "Elsewhere"}},
        {"the record naming another installation", "Made", "", false, {"Made", "Made\\Deeper", "Elsewhere"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir scratch;
        const std::string here = scratch / "Made\\Deeper\\Orvantis";
        MakeDirectory(scratch / "Elsewhere");
        CreateDirPath(here);
        Install(here);
        if (!c.recordNamesHere) Record(scratch / "Elsewhere");
        const std::string created = !c.created ? "" : *c.created ? scratch / c.created : "";
        if (c.created) SetValue(ProductKey, "CreatedFolder", created);
        if (!c.usersFile.empty()) WriteBytes(scratch / c.usersFile, "the user's");
        ProcessStartRecorder starts;
        EXPECT_EQ(uninstall::Uninstall(platform::Wide(here + "\\" UNINSTALLER_NAME).c_str(), true), uninstall::Removed);
        // What the last step is given: the folder itself where nothing is recorded.
        const std::string handed = !c.recordNamesHere || !c.created ? here : created;
        ASSERT_EQ(starts.Starts().size(), 1u);
        EXPECT_NE(starts.Starts()[0].find("\"" + here + "\" \"" + handed + "\""), std::string::npos)
            << starts.Starts()[0];
        const HANDLE uninstallerEnded = CreateEventW(nullptr, TRUE, TRUE, nullptr);
        EXPECT_EQ(uninstall::Finish(uninstallerEnded, nullptr, platform::Wide(here).c_str(),
                                    platform::Wide(handed).c_str()),
                  uninstall::Removed);
        EXPECT_FALSE(FileExists(here + "\\" UNINSTALLER_NAME));
        for (const std::string& folder : {std::string("Made"), std::string("Made\\Deeper"),
                                          std::string("Made\\Deeper\\Orvantis"), std::string("Elsewhere")})
            EXPECT_EQ(DirExists(scratch / folder), std::count(c.staying.begin(), c.staying.end(), folder) > 0)
                << folder;
        ClearProduct();
    }
}
