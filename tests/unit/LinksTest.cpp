// Shell links: written by the system's link object and checked by the bytes of
// the files, and every way out of the link code through a fake link object
// that counts the references it hands out. Also the COM error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "LinkFile.h"
#include "TestSupport.h"
#include "platform/Handles.h"
#include "setup/SetupUtils.h"
#include "vcl/ComObj.h"
#include "vcl/SysUtils.h"

using namespace testing_support;

namespace {

// Checks CreateLink and CreateSpecialFolderLink from two sides, then vcl::OleCheck alone. The
// LinkFolder tests let the system's object write real .lnk files and parse their bytes back, while
// the FakeLinkObject tests put CreateFake in place of CoCreateInstance and count references and
// saves. The replacement functions are plain functions without state of their own, so they read
// globals (g_folderPath, g_fake, g_systemText) that must be set before the call under test. Errors
// are caught by RaisedBy and mostly compared whole, as kind, message and code.
constexpr std::uint32_t OtherStrings = HasRelativePath | HasWorkingDir | HasArguments | HasIconLocation;

// ParseLinkFile throws on malformed bytes, so a file that is no link fails the running test here.
LinkFile ReadLink(const std::string& path) { return ParseLinkFile(ReadBytes(path)); }

// The names of the files in a folder, sorted.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    platform::FindHandle search(platform::Wide(folder + "\\*").c_str());
    // Found() tells whether there is a first entry and Next() whether there is another, so Entry()
    // is read only while one is held. Skipping directories also drops "." and "..".
    for (bool more = search.Found(); more; more = search.Next())
        if (!(search.Entry().dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(platform::Utf8(search.Entry().cFileName));
    // The search promises no order, and callers compare with fixed lists. The sort goes by byte,
    // so capitals come before small letters.
    std::sort(names.begin(), names.end());
    return names;
}

// The call's result is not checked; the zeroed buffer makes a variable that is not set come out as
// an empty string.
std::string Environment(const char* name) {
    wchar_t value[MAX_PATH] = {};
    GetEnvironmentVariableW(platform::Wide(name).c_str(), value, MAX_PATH);
    return platform::Utf8(value);
}

// A scratch folder holding a program for the links to start.
class LinkFolder : public ::testing::Test {
protected:
    // Two bytes are enough because no test starts the program; the links are only compared by its
    // path.
    LinkFolder() { WriteBytes(program_, "MZ"); }

    // Declared before program_, whose initialiser builds its path from this folder.
    TempDir temp_;
    const std::string program_ = temp_ / "Orvantis.exe";
};

}  // namespace

// ------------------------------------------------------- the real link object

// First in this program, so that the link object is first made after the
// restriction, as in setup.exe.
TEST_F(LinkFolder, WorksWithDllLoadingRestrictedToTheSystemDirectory) {
    platform::RestrictDllSearchToSystem();
    CreateLink(program_, temp_ / "Restricted.lnk", "Restricted", false);
    EXPECT_EQ(ReadLink(temp_ / "Restricted.lnk").localPath, program_);
}

TEST_F(LinkFolder, RecordsTargetDescriptionAndShowCommand) {
    // The accented, Cyrillic and Japanese rows check that file name and description both keep
    // characters outside ASCII.
    const struct {
        const char* file;
        const char* description;
        bool minimized;
        std::uint32_t showCommand;
    } cases[] = {
        {"Minimised.lnk", "Orvantis 2.0", true, SW_SHOWMINNOACTIVE},
        {"Normal.lnk", "Orvantis 2.0", false, SW_SHOWNORMAL},
        {"Café link.lnk", "Café au lait", false, SW_SHOWNORMAL},
        {"Программа.lnk", "山田のアプリ", false, SW_SHOWNORMAL},
        {"Undescribed.lnk", "", true, SW_SHOWMINNOACTIVE},
    };
    for (const auto& c : cases) {
        CreateLink(program_, temp_ / c.file, c.description, c.minimized);
        LinkFile link = ReadLink(temp_ / c.file);
        EXPECT_EQ(link.showCommand, c.showCommand) << c.file;
        // An empty optional equals no string, so the "Undescribed" row passes only if the link
        // holds a description that is present and empty.
        EXPECT_EQ(link.description, c.description) << c.file;
        EXPECT_EQ(link.localPath, program_) << c.file;
        // The mask covers bits 3 to 6 (0x78). HasName is left out of it because a description is
        // expected.
        EXPECT_EQ(link.flags & OtherStrings, 0u) << c.file;
    }
}

TEST_F(LinkFolder, ReplacesAFileOfTheSameName) {
    const std::string file = temp_ / "Orvantis.lnk";
    // Starts from a file that is no link, so the first call must overwrite it rather than build on
    // what it holds.
    WriteBytes(file, "not a link");
    CreateLink(program_, file, "First", true);
    EXPECT_EQ(ReadLink(file).description, "First");
    EXPECT_EQ(ReadLink(file).showCommand, std::uint32_t{SW_SHOWMINNOACTIVE});

    // Writes over a real link with both values changed; a description or show command kept from
    // the first would show below.
    CreateLink(program_, file, "Second", false);
    LinkFile link = ReadLink(file);
    EXPECT_EQ(link.description, "Second");
    EXPECT_EQ(link.showCommand, std::uint32_t{SW_SHOWNORMAL});
    // The full listing also proves that replacing leaves no second file beside the link.
    EXPECT_EQ(FilesIn(temp_.Path()), (std::vector<std::string>{"Orvantis.exe", "Orvantis.lnk"}));
}

// A link path longer than a path buffer is saved under its whole name, not cut
// to a shorter one.
TEST_F(LinkFolder, SavesUnderTheWholeOfALongPath) {
    // 240 letters and ".lnk" make 244 characters, within the 255 allowed for one name, so only the
    // whole path exceeds MAX_PATH (260). The assertion stops the test where the scratch folder's
    // own path is too short for that: with its separator it must come to at least 17.
    const std::string name = std::string(240, 'n') + ".lnk";
    ASSERT_GT((temp_ / name).size(), size_t{MAX_PATH});
    CreateLink(program_, temp_ / name, "Long", false);
    // "Orvantis.exe" is listed first because 'O' (0x4F) sorts before 'n' (0x6E).
    EXPECT_EQ(FilesIn(temp_.Path()), (std::vector<std::string>{"Orvantis.exe", name}));
}

TEST_F(LinkFolder, RaisesTheSystemsMessageWhenTheSaveFails) {
    // The codes are Win32 errors wrapped as HRESULTs: 3, path not found, becomes 0x80070003, and
    // 123 (0x7B), invalid name, becomes 0x8007007B.
    const struct {
        const char* file;
        Raised expected;
    } cases[] = {
        {"Missing\\Orvantis.lnk", {"EOleSysError", "Path not found", 0x80070003}},
        {"Bad<name.lnk", {"EOleSysError", "Invalid name", 0x8007007B}},
    };
    for (const auto& c : cases) {
        Raised raised = RaisedBy([&] { CreateLink(program_, temp_ / c.file, "Orvantis", false); });
        EXPECT_EQ(raised, c.expected) << c.file;
    }
    // Neither failed save may leave a partial file; only the fixture's program remains.
    EXPECT_EQ(FilesIn(temp_.Path()), std::vector<std::string>{"Orvantis.exe"});
}

TEST_F(LinkFolder, WritesIntoTheShellsSpecialFolders) {
    // These links go into the user's real folders, so the process id keeps the name apart from
    // other files and from tests running at the same time.
    const std::string name = "Orvantis links test " + std::to_string(GetCurrentProcessId());
    // The expected folders are built from environment variables, not asked of the shell, so a
    // wrong folder lookup cannot confirm itself.
    const struct {
        int folderId;
        bool minimized;
        std::string folder;
        std::uint32_t showCommand;
    } cases[] = {
        {CSIDL_STARTUP, true, Environment("APPDATA") + "\\Microsoft\\Windows\\Start Menu\\Programs\\Startup",
         SW_SHOWMINNOACTIVE},
        {CSIDL_STARTMENU, false, Environment("APPDATA") + "\\Microsoft\\Windows\\Start Menu", SW_SHOWNORMAL},
        {CSIDL_DESKTOP, false, Environment("USERPROFILE") + "\\Desktop", SW_SHOWNORMAL},
    };
    for (const auto& c : cases) {
        const std::string file = c.folder + "\\" + name + ".lnk";
        CreateSpecialFolderLink(program_, name, c.folderId, c.minimized);
        ASSERT_TRUE(FileExists(file)) << file;
        // The bytes are taken and the file deleted before parsing, because a throw from
        // ParseLinkFile would otherwise leave the link in a real folder.
        const std::string bytes = ReadBytes(file);
        DeleteFileW(platform::Wide(file).c_str());  // the prefix's own folders are left as they were
        LinkFile link = ParseLinkFile(bytes);
        EXPECT_EQ(link.showCommand, c.showCommand) << file;
        EXPECT_EQ(link.description, name) << file;
        EXPECT_EQ(link.localPath, program_) << file;
    }
}

namespace {

std::string g_folderPath;

// Ignores the item list and reports success whether or not the folder exists. The copy is bounded
// to MAX_PATH including the terminator, the buffer size this shell call requires of its callers.
BOOL WINAPI FolderPathFromTest(PCIDLIST_ABSOLUTE, LPWSTR path) {
    lstrcpynW(path, platform::Wide(g_folderPath).c_str(), MAX_PATH);
    return TRUE;
}

}  // namespace

namespace {

// Moves the user's Startup folder aside for the object's lifetime, and back
// under its own name.
class StartupFolderMissing {
public:
    // The path is looked up and kept before the move, since the folder is no longer there to be
    // found afterwards.
    StartupFolderMissing() : folder_(ShellFolder(CSIDL_STARTUP)) {
        moved_ = MoveFileW(platform::Wide(folder_).c_str(), platform::Wide(folder_ + ".aside").c_str());
    }
    ~StartupFolderMissing() {
        // Moves back only what the constructor moved.
        if (moved_) MoveFileW(platform::Wide(folder_ + ".aside").c_str(), platform::Wide(folder_).c_str());
    }
    // A copy would try the move back a second time from its own destructor.
    StartupFolderMissing(const StartupFolderMissing&) = delete;
    StartupFolderMissing& operator=(const StartupFolderMissing&) = delete;
    bool Moved() const { return moved_; }

private:
    std::string folder_;
    bool moved_;
};

}  // namespace

TEST_F(LinkFolder, NamesTheSpecialFolderThatCannotBeFound) {
    StartupFolderMissing missing;
    // Without this stop, a failed move would let the call below aim at the user's real Startup
    // folder.
    ASSERT_TRUE(missing.Moved());
    Raised raised = RaisedBy([&] { CreateSpecialFolderLink(program_, "Orvantis", CSIDL_STARTUP, true); });
    // Kind and message are compared separately, which leaves the error code open.
    EXPECT_EQ(raised.kind, "EOleSysError");
    EXPECT_EQ(raised.message, "Cannot find the Startup folder");
}

TEST_F(LinkFolder, PassesOnTheSaveErrorForASpecialFolderThatIsNotThere) {
    // This folder is never made, yet the replaced lookup reports it as found, so the error can
    // only come from the save.
    g_folderPath = temp_ / "Gone";
    platform::ScopedOverride<decltype(&::SHGetPathFromIDListW)> folder(
        &platform::Services::SHGetPathFromIDListW, FolderPathFromTest);
    Raised raised = RaisedBy([&] { CreateSpecialFolderLink(program_, "Orvantis", CSIDL_DESKTOP, false); });
    EXPECT_EQ(raised, (Raised{"EOleSysError", "Path not found", 0x80070003})) << "special folder gone";
}

// ---------------------------------------------------------- a fake link object

namespace {

// A link object whose interfaces can be refused and whose save can fail; it
// counts the references it hands out and takes back.
class FakeShellLink : public IShellLinkW, public IPersistFile {
public:
    // The defaults let every step succeed; a test changes one to end the link code at that step.
    HRESULT createResult = S_OK;
    bool refuseShellLink = false;
    bool refusePersistFile = false;
    HRESULT saveResult = S_OK;

    // The counts are totals over both interfaces and never go down, so a test can tell how many
    // references were taken even after all are returned.
    int creations = 0;
    int addRefs = 0;
    int releases = 0;
    int saves = 0;

    // IUnknown is answered through IShellLinkW: both bases derive from IUnknown, so a direct cast
    // would be ambiguous, and COM requires the same IUnknown pointer each time. It is still
    // answered when refuseShellLink is set.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        *out = nullptr;
        if (IsEqualIID(iid, IID_IUnknown) || (IsEqualIID(iid, IID_IShellLinkW) && !refuseShellLink))
            *out = static_cast<IShellLinkW*>(this);
        else if (IsEqualIID(iid, IID_IPersistFile) && !refusePersistFile)
            *out = static_cast<IPersistFile*>(this);
        else
            return E_NOINTERFACE;
        // Reached only when an interface is handed out, so a refused request counts no reference.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++addRefs - releases; }
    // Returns the references still out but never deletes the object, which belongs to the fixture
    // and is read after the last release.
    ULONG STDMETHODCALLTYPE Release() override { return addRefs - ++releases; }

    // Counts the attempt before giving the result, so a failing save counts as one too.
    HRESULT STDMETHODCALLTYPE Save(LPCOLESTR, BOOL) override {
        ++saves;
        return saveResult;
    }
    HRESULT STDMETHODCALLTYPE SetPath(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetDescription(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetShowCmd(int) override { return S_OK; }

    // Not used by the link code.
    HRESULT STDMETHODCALLTYPE GetPath(LPWSTR, int, WIN32_FIND_DATAW*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDList(PIDLIST_ABSOLUTE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetIDList(PCIDLIST_ABSOLUTE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDescription(LPWSTR, int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetWorkingDirectory(LPWSTR, int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetWorkingDirectory(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetArguments(LPWSTR, int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetArguments(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetHotkey(WORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHotkey(WORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetShowCmd(int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIconLocation(LPWSTR, int, int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetIconLocation(LPCWSTR, int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetRelativePath(LPCWSTR, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Resolve(HWND, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Load(LPCOLESTR, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR*) override { return E_NOTIMPL; }
};

// Set only while a FakeLinkObject fixture lives; CreateFake uses it without a null check.
FakeShellLink* g_fake = nullptr;

const char* const Program = "C:\\Orvantis\\Orvantis.exe";

HRESULT WINAPI CreateFake(REFCLSID, LPUNKNOWN, DWORD, REFIID iid, LPVOID* out) {
    // Counted before the failure check, so "class missing" still shows one creation.
    ++g_fake->creations;
    *out = nullptr;
    if (FAILED(g_fake->createResult)) return g_fake->createResult;
    // The reference taken here is the caller's first; a refusal is passed on as the result of the
    // creation.
    return g_fake->QueryInterface(iid, out);
}

// Every link object made during a test is the fake.
class FakeLinkObject : public ::testing::Test {
protected:
    FakeLinkObject() { g_fake = &fake_; }
    ~FakeLinkObject() override { g_fake = nullptr; }

    // Members are destroyed in reverse order, so the override declared after the fake goes before
    // it.
    FakeShellLink fake_;
    platform::ScopedOverride<decltype(&::CoCreateInstance)> create_{&platform::Services::CoCreateInstance,
                                                                    CreateFake};
};

}  // namespace

TEST_F(FakeLinkObject, ReleasesEveryReferenceOnEveryWayOut) {
    // The counts follow the order in which references are obtained: IUnknown at creation (1),
    // IShellLinkW (2), IPersistFile (3). A refused IShellLinkW therefore leaves 1 and a refused
    // IPersistFile 2, while both rows that reach Save have 3.
    const struct {
        const char* way;
        HRESULT createResult;
        bool refuseShellLink;
        bool refusePersistFile;
        HRESULT saveResult;
        Raised expected;
        int referencesObtained;
        int saves;
    } cases[] = {
        {"class missing", REGDB_E_CLASSNOTREG, false, false, S_OK,
         {"EOleSysError", "OLE error 80040154", 0x80040154}, 0, 0},
        {"no IShellLinkA", S_OK, true, false, S_OK, {"EIntfCastError", "Interface not supported"}, 1, 0},
        {"no IPersistFile", S_OK, false, true, S_OK,
         {"EOleSysError", "OLE error 80004002", 0x80004002}, 2, 0},
        {"save fails", S_OK, false, false, static_cast<HRESULT>(0x8004DEAD),
         {"EOleSysError", "OLE error 8004DEAD", 0x8004DEAD}, 3, 1},
        {"saved", S_OK, false, false, S_OK, {"nothing", ""}, 3, 1},
    };
    for (const auto& c : cases) {
        // Assigning a new object clears counters and settings from the previous row but keeps the
        // address, so g_fake stays valid.
        fake_ = FakeShellLink();
        fake_.createResult = c.createResult;
        fake_.refuseShellLink = c.refuseShellLink;
        fake_.refusePersistFile = c.refusePersistFile;
        fake_.saveResult = c.saveResult;
        Raised raised = RaisedBy([] { CreateLink(Program, "C:\\Orvantis.lnk", "Orvantis", true); });
        EXPECT_EQ(raised, c.expected) << c.way;
        EXPECT_EQ(fake_.creations, 1) << c.way;
        EXPECT_EQ(fake_.addRefs, c.referencesObtained) << c.way;
        // Equal to the references obtained: a smaller number would be a leak, a larger one a
        // release too many.
        EXPECT_EQ(fake_.releases, c.referencesObtained) << c.way;
        EXPECT_EQ(fake_.saves, c.saves) << c.way;
    }
}

// A folder id that the shell cannot resolve to a folder on disk ends the call
// before any link object is made, so no link lands anywhere else.
TEST_F(FakeLinkObject, MakesNoLinkForAFolderWithoutAPathOnDisk) {
    // The rows fail at different stages. 0xFF (255) is refused by the lookup, which gives an error
    // code; CSIDL_DRIVES (17) is a virtual folder without a path, which raises a plain Exception.
    const struct {
        int folderId;
        Raised expected;
    } cases[] = {
        {0xFF, {"EOleSysError", "Cannot find the special folder 255", 0x80070057}},
        {CSIDL_DRIVES, {"Exception", "The special folder 17 is not a file-system folder"}},
    };
    for (const auto& c : cases) {
        Raised raised = RaisedBy([&] { CreateSpecialFolderLink(Program, "Orvantis", c.folderId, false); });
        EXPECT_EQ(raised, c.expected) << "folder id " + std::to_string(c.folderId);
    }
    EXPECT_EQ(fake_.creations, 0);
}

// ------------------------------------------------------------------ COM error

TEST(OleCheck, LetsEveryResultWithBit31ClearPass) {
    // Success is judged by the sign bit, not by zero: S_FALSE is 1 and passes, as does 0x7FFFFFFF,
    // the largest value with bit 31 clear.
    for (HRESULT result : {S_OK, S_FALSE, static_cast<HRESULT>(0x00040154), static_cast<HRESULT>(0x7FFFFFFF)})
        EXPECT_NO_THROW(vcl::OleCheck(result)) << std::hex << result;
}

TEST(OleCheck, RaisesTheSystemsTextForAFailureCode) {
    // The last two codes have no system text and fall back to the code in eight hex digits;
    // 0x80000000 has bit 31 alone set.
    const struct {
        std::uint32_t code;
        const char* message;
    } cases[] = {
        {0x80070005, "Access denied"},
        {0x8007000E, "Out of memory"},
        {0x80004005, "Call failed"},
        {0x8004DEAD, "OLE error 8004DEAD"},
        {0x80000000, "OLE error 80000000"},
    };
    for (const auto& c : cases) {
        Raised raised = RaisedBy([&] { vcl::OleCheck(static_cast<HRESULT>(c.code)); });
        EXPECT_EQ(raised, (Raised{"EOleSysError", c.message, c.code})) << c.message;
    }
}

namespace {

const wchar_t* g_systemText = nullptr;

// Returns the length without the terminator, and 0 for failure: when there is no text, or when
// text and terminator would not fit. An empty text gives 0 as well.
DWORD WINAPI SystemTextFromTest(DWORD, LPCVOID, DWORD, DWORD, LPWSTR buffer, DWORD size, va_list*) {
    if (!g_systemText || wcslen(g_systemText) >= size) return 0;
    lstrcpynW(buffer, g_systemText, static_cast<int>(size));
    return static_cast<DWORD>(wcslen(g_systemText));
}

}  // namespace

TEST(OleCheck, TrimsTheSystemsTextAtTheEnd) {
// The va_list argument's type carries an attribute that a template argument
// drops; the function type is the same either way.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"
    platform::ScopedOverride<decltype(&::FormatMessageW)> text(&platform::Services::FormatMessageW,
                                                               SystemTextFromTest);
#pragma GCC diagnostic pop
    // Stops, white space and control characters go from the end only, so the stops inside "Version
    // 1.2 is not. Here" stay. ". \r\n" is trimmed to nothing and gets the same fallback as a
    // missing text.
    const struct {
        const wchar_t* systemText;
        const char* message;
    } cases[] = {
        {L"Access is denied.\r\n", "Access is denied"},
        {L"Stops, spaces and tabs . .\t \r\n", "Stops, spaces and tabs"},
        {L"Version 1.2 is not. Here\x01\x1f", "Version 1.2 is not. Here"},
        {L"Café\r\n", "Café"},
        {L"Доступ запрещён.\r\n", "Доступ запрещён"},
        {L". \r\n", "OLE error 80070005"},
        {L"", "OLE error 80070005"},
        {nullptr, "OLE error 80070005"},
    };
    for (const auto& c : cases) {
        g_systemText = c.systemText;
        Raised raised = RaisedBy([] { vcl::OleCheck(static_cast<HRESULT>(0x80070005)); });
        // The null row needs its own label, since there is no text to convert.
        const std::string context = c.systemText ? platform::Utf8(c.systemText) : "no text";
        EXPECT_EQ(raised, (Raised{"EOleSysError", c.message, 0x80070005})) << context;
    }
}
