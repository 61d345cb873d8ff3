// Path operations against real folders on the Wine drive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "platform/Folders.h"
#include "platform/Platform.h"

#include <sddl.h>
#include "setup/SetupUtils.h"
#include "vcl/SysUtils.h"

using namespace testing_support;

namespace {

std::vector<std::string> Components(const std::string& path) {
    auto list = SplitPath(path);
    std::vector<std::string> result;
    for (int i = 0; i < list->Count(); ++i) result.push_back((*list)[i]);
    return result;
}

// The folders made, in order, each with the permissions given at its
// creation as text ("" for none given: inherited from the parent).
std::vector<std::pair<std::string, std::string>> madeFolders;

std::string PermissionsText(PSECURITY_DESCRIPTOR descriptor) {
    LPWSTR text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                              &text, nullptr))
        return "(unreadable)";
    const std::string permissions = platform::Utf8(text);
    LocalFree(text);
    return permissions;
}

BOOL WINAPI RecordingCreateDirectory(LPCWSTR path, LPSECURITY_ATTRIBUTES security) {
    const bool given = security && security->lpSecurityDescriptor;
    madeFolders.emplace_back(platform::Utf8(path), given ? PermissionsText(security->lpSecurityDescriptor) : "");
    return ::CreateDirectoryW(path, security);
}

// The text of the program folders' permissions as the system writes it back.
std::string ProgramFolderPermissions() {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
            L"D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)", SDDL_REVISION_1, &descriptor, nullptr))
        return "(not converted)";
    const std::string permissions = PermissionsText(descriptor);
    LocalFree(descriptor);
    return permissions;
}

}  // namespace

TEST(SplitPath, CutsAtEverySeparator) {
    using List = std::vector<std::string>;
    const struct {
        const char* path;
        List components;
    } cases[] = {
        {"C:\\Program Files\\X", {"C:", "Program Files", "X"}},
        {"C:\\", {"C:"}},
        {"C:", {"C:"}},
        {"C:\\a\\", {"C:", "a"}},
        {"C:\\a\\\\", {"C:", "a", ""}},
        {"C:\\a\\\\b", {"C:", "a", "", "b"}},
        {"C:/a/b", {"C:", "a", "b"}},
        {"C:\\a/b", {"C:", "a", "b"}},
        {"\\\\server\\share\\X", {"", "", "server", "share", "X"}},
        {"\\a", {"", "a"}},
        {"a\\b", {"a", "b"}},
        {"\\", {""}},
        {"", {}},
        {"a\r\nb\nc", {"a", "b", "c"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Components(c.path), c.components) << "path: " << c.path;
}

TEST(SplitPath, LeavesTheCallersStringAlone) {
    std::string path = "C:\\a/b";
    SplitPath(path);
    EXPECT_EQ(path, "C:\\a/b");
}

TEST(GetExistingDir, GivesTheLongestExistingPrefix) {
    TempDir temp;
    MakeDirectory(temp / "sub");
    MakeDirectory(temp / "Программы");
    MakeDirectory(temp / "Программы\\山田");
    WriteBytes(temp / "file", "x");
    std::string drive = MissingDrive();
    const struct {
        std::string path, expected;
    } cases[] = {
        {temp / "sub\\missing\\deeper", temp / "sub"},
        {temp / "sub", temp / "sub"},
        {temp / "sub\\", temp / "sub"},
        {temp / "file\\x", temp.Path()},
        {"C:\\", "C:"},
        {"C:", "C:"},
        {"C:/windows/system32", "C:\\windows\\system32"},
        {drive + "\\X", drive},
        {"missing-relative\\b", "missing-relative"},
        {"\\\\server\\share\\X", "\\"},
        {temp / "Программы\\山田\\アプリ", temp / "Программы\\山田"},
    };
    for (const auto& c : cases) EXPECT_EQ(GetExistingDir(c.path), c.expected) << "path: " << c.path;
}

TEST(GetExistingDir, ResolvesRelativePathsAgainstTheCurrentDirectory) {
    TempDir temp;
    CurrentDirectoryGuard guard;
    CreateDirectoryA((temp / "a").c_str(), nullptr);
    SetCurrentDirectoryA(temp.Path().c_str());
    EXPECT_EQ(GetExistingDir("a\\b"), "a");
    EXPECT_EQ(GetExistingDir("x\\a"), "x");
}

TEST(PathOperations, FailOnAnEmptyPathWithTheListsIndexError) {
    const Raised indexError{"EStringListError", "List index out of bounds (0)"};
    EXPECT_EQ(RaisedBy([] { GetExistingDir(""); }), indexError);
    EXPECT_EQ(RaisedBy([] { CreateDirPath(""); }), indexError);
}

TEST(CreateDirPath, CreatesEveryMissingDirectoryInOrder) {
    TempDir temp;
    CreateDirPath(temp / "P\\Q/R");
    EXPECT_TRUE(DirExists(temp / "P\\Q\\R"));
    CreateDirPath(temp / "P\\Q\\R");  // existing in full: only tested
    EXPECT_TRUE(DirExists(temp / "P\\Q\\R"));
}

// Every folder made admits no other user: the program folders' permissions,
// protected from the parent's, for the destination and the parents made on
// the way alike; a folder that exists (a user's own) keeps its. The uppermost
// folder made is what it returns: the one to go with the installation.
TEST(CreateDirPath, GivesTheProgramFoldersPermissionsToEveryFolderItMakes) {
    using Made = std::vector<std::pair<std::string, std::string>>;
    TempDir temp;
    ASSERT_TRUE(MakeDirectory(temp / "Existing"));
    const std::string program = ProgramFolderPermissions();
    ASSERT_EQ(program.rfind("D:PAI(", 0), 0u) << program;
    const struct {
        std::string path;
        Made made;
        std::string uppermost;
    } cases[] = {
        {temp / "Existing\\Parent\\App",
         {{temp / "Existing\\Parent", program}, {temp / "Existing\\Parent\\App", program}},
         temp / "Existing\\Parent"},
        {temp / "Existing\\Parent\\App\\", {}, ""},
        {temp / "Existing", {}, ""},
        {temp / "Existing\\Other\\", {{temp / "Existing\\Other", program}}, temp / "Existing\\Other"},
    };
    platform::ScopedOverride<decltype(&::CreateDirectoryW)> record(&platform::Services::CreateDirectoryW,
                                                                   RecordingCreateDirectory);
    for (const auto& c : cases) {
        madeFolders.clear();
        EXPECT_EQ(CreateDirPath(c.path), c.uppermost) << c.path;
        EXPECT_EQ(madeFolders, c.made) << c.path;
        EXPECT_TRUE(DirExists(c.path)) << c.path;
    }
}

// Names in any script; the length limit counts UTF-16 units, not bytes: this
// path is longer than 260 bytes in UTF-8. (Each name stays within the 255
// bytes that a Unix file name may have under Wine.)
TEST(CreateDirPath, CreatesFoldersNamedInAnyScript) {
    TempDir temp;
    std::string path = temp / "Zürich\\山田のアプリ";
    for (int i = 0; i < 4; ++i) path += "\\КаталогКаталогКаталогКаталогКаталог";
    ASSERT_GT(path.size(), size_t{MAX_PATH});
    CreateDirPath(path);
    EXPECT_TRUE(DirExists(path));
    EXPECT_EQ(GetExistingDir(path + "\\missing"), path);
}

TEST(CreateDirPath, AcceptsDoubledAndTrailingSeparators) {
    TempDir temp;
    CreateDirPath(temp / "P\\\\Q\\");
    EXPECT_TRUE(DirExists(temp / "P\\Q"));
}

TEST(CreateDirPath, DoesNothingForASingleComponent) {
    TempDir temp;
    CurrentDirectoryGuard guard;
    SetCurrentDirectoryA(temp.Path().c_str());
    for (const char* path : {"C:\\", "C:", "bare-folder"}) EXPECT_NO_THROW(CreateDirPath(path)) << path;
    EXPECT_FALSE(DirExists(temp / "bare-folder"));
}

TEST(CreateDirPath, CreatesRelativePathsBelowTheCurrentDirectory) {
    TempDir temp;
    CurrentDirectoryGuard guard;
    CreateDirectoryA((temp / "a").c_str(), nullptr);
    SetCurrentDirectoryA(temp.Path().c_str());
    CreateDirPath("a\\b\\c");
    EXPECT_TRUE(DirExists(temp / "a\\b\\c"));
}

TEST(CreateDirPath, FailsWhereADirectoryCanBeNeitherFoundNorCreated) {
    const Raised invalidDirectory{"Exception", "Invalid directory"};
    TempDir temp;
    EXPECT_EQ(RaisedBy([&] { CreateDirPath(MissingDrive() + "\\X"); }), invalidDirectory);
    CreateDirectoryA((temp / "P").c_str(), nullptr);
    WriteBytes(temp / "P\\f", "x");
    EXPECT_EQ(RaisedBy([&] { CreateDirPath(temp / "P\\f\\Q"); }), invalidDirectory);
    EXPECT_TRUE(FileExists(temp / "P\\f"));
    EXPECT_EQ(RaisedBy([&] { CreateDirPath(temp / "N\\M\\bad<name\\Z"); }), invalidDirectory);
    EXPECT_TRUE(DirExists(temp / "N\\M"));  // what was made before the failure stays
    EXPECT_EQ(RaisedBy([&] { CreateDirPath("\\\\server\\share\\X"); }), invalidDirectory);
}

// A full path names its folder whatever the current directory and the
// drives' current folders are.
TEST(IsFullPath, TellsPathsThatNoCurrentFolderCompletes) {
    const struct {
        const char* path;
        bool full;
    } cases[] = {
        {"C:\\Apps", true},    {"c:/Apps", true},  {"Z:\\", true},   {"\\\\server\\share", true},
        {"//server/share", true}, {"C:Apps", false}, {"C:", false},     {"\\Apps", false},
        {"Apps\\Orv", false},     {"..\\Apps", false}, {"1:\\Apps", false}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsFullPath(c.path), c.full) << c.path;
}

namespace {

bool SameFolder(const std::string& a, const std::string& b) {
    return platform::SameFolder(platform::Wide(a).c_str(), platform::Wide(b).c_str());
}

bool DifferentFolders(const std::string& a, const std::string& b) {
    return platform::DifferentFolders(platform::Wide(a).c_str(), platform::Wide(b).c_str());
}

std::string WithSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string InLowerCase(std::string path) {
    std::transform(path.begin(), path.end(), path.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return path;
}

std::string ShortName(const std::string& path) {
    wchar_t buffer[MAX_PATH] = {};
    GetShortPathNameW(platform::Wide(path).c_str(), buffer, MAX_PATH);
    return platform::Utf8(buffer);
}

// A scratch folder on another drive than the temporary folder's: below the
// Unix root's temporary folder, which Wine shows as drive Z:. Empty when
// there is none.
std::string FolderOnAnotherDrive() {
    const std::string folder = "Z:\\tmp\\setuptest_samefolder_" + std::to_string(GetCurrentProcessId());
    return MakeDirectory(folder) ? folder : std::string();
}

}  // namespace

// The installer removes an earlier installation only from another folder:
// every spelling of one folder must be told the same, and no two folders so.
TEST(SameFolder, TellsAFolderByItsIdentityNotItsSpelling) {
    TempDir temp;
    MakeDirectory(temp / "Apps");
    const std::string folder = temp / "Apps\\Orvantis Folder";
    MakeDirectory(folder);
    MakeDirectory(temp / "Apps\\Orvantis");
    ASSERT_NE(ShortName(folder), "");
    ASSERT_NE(ShortName(folder), folder) << "a long name with a space has a short one";
    const struct {
        std::string spelling;
        bool same;
    } cases[] = {
        {folder, true},
        {temp / "Apps\\..\\Apps\\Orvantis Folder", true},
        {WithSlashes(folder), true},
        {InLowerCase(folder), true},
        {ShortName(folder), true},
        {folder + ".", true},
        {folder + "\\", true},
        {temp / "Apps\\Orvantis", false},
        {temp / "Apps", false},
        {temp.Path(), false},
        {temp / "Apps\\Orvantis Folder\\..", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SameFolder(folder, c.spelling), c.same) << c.spelling;
        EXPECT_EQ(SameFolder(c.spelling, folder), c.same) << c.spelling;
        EXPECT_EQ(DifferentFolders(folder, c.spelling), !c.same) << c.spelling;
    }
}

TEST(SameFolder, TellsFoldersOnTwoDrivesApart) {
    const std::string other = FolderOnAnotherDrive();
    if (other.empty()) GTEST_SKIP() << "no second drive to make a folder on";
    TempDir temp;
    MakeDirectory(temp / "Orvantis");
    MakeDirectory(other + "\\Orvantis");
    EXPECT_TRUE(SameFolder(other + "\\Orvantis", other + "/ORVANTIS"));
    EXPECT_FALSE(SameFolder(temp / "Orvantis", other + "\\Orvantis"));
    EXPECT_TRUE(DifferentFolders(temp / "Orvantis", other + "\\Orvantis"));
    RemoveTree(other);
}

namespace {

BOOL WINAPI RefusedInformation(HANDLE, LPBY_HANDLE_FILE_INFORMATION) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

}  // namespace

// What cannot be opened or asked is the same as nothing, not even itself, and
// is not known to differ from anything either.
TEST(SameFolder, HoldsNoFolderThatCannotBeAskedTheSameAsAnother) {
    TempDir temp;
    MakeDirectory(temp / "folder");
    WriteBytes(temp / "file", "x");
    EXPECT_FALSE(SameFolder(temp / "missing", temp / "missing"));
    EXPECT_FALSE(DifferentFolders(temp / "missing", temp / "folder"));
    EXPECT_FALSE(DifferentFolders(temp / "file", temp / "folder"));
    EXPECT_FALSE(SameFolder(temp / "file", temp / "file")) << "a file is no folder";
    EXPECT_FALSE(SameFolder("", ""));
    EXPECT_FALSE(SameFolder(MissingDrive() + "\\X", MissingDrive() + "\\X"));
    platform::ScopedOverride<decltype(&::GetFileInformationByHandle)> refused(
        &platform::Services::GetFileInformationByHandle, RefusedInformation);
    EXPECT_FALSE(SameFolder(temp / "folder", temp / "folder"));
    EXPECT_FALSE(DifferentFolders(temp / "folder", temp.Path()));
}

TEST(GetWindowsDir, GivesTheSystemsWindowsDirectory) {
    char expected[MAX_PATH];
    GetWindowsDirectoryA(expected, MAX_PATH);
    EXPECT_EQ(GetWindowsDir(), expected);
    EXPECT_NE(GetWindowsDir().back(), '\\');
}

namespace {

UINT WINAPI FailingWindowsDirectory(LPWSTR buffer, UINT) {
    buffer[0] = L'?';  // what a failing call may leave behind
    return 0;
}

UINT WINAPI TooLongWindowsDirectory(LPWSTR buffer, UINT size) {
    buffer[0] = L'?';
    return size + 40;
}

}  // namespace

TEST(GetWindowsDir, GivesNothingRatherThanGarbageWhenTheQueryFails) {
    const struct {
        const char* name;
        decltype(&::GetWindowsDirectoryW) query;
    } cases[] = {
        {"failure", FailingWindowsDirectory},
        {"too long", TooLongWindowsDirectory},
    };
    for (const auto& c : cases) {
        platform::ScopedOverride<decltype(&::GetWindowsDirectoryW)> fake(
            &platform::Services::GetWindowsDirectoryW, c.query);
        EXPECT_EQ(GetWindowsDir(), "") << c.name;
    }
}

namespace {

std::vector<std::string> Texts(const std::vector<platform::WideText>& folders) {
    std::vector<std::string> texts;
    for (const platform::WideText& folder : folders) texts.push_back(platform::Utf8(folder.c_str()));
    return texts;
}

}  // namespace

// The folders that go with an installation's folder: those its install made,
// the folder, then each out to the uppermost made, when that leads to it,
// however either is spelt; none for an install that made none, or whose
// uppermost made folder does not lead to the folder; never a drive's root.
TEST(FoldersToRemove, GoOutToTheUppermostMadeWhenItLeadsToTheFolder) {
    using Folders = std::vector<std::string>;
    const struct {
        const char* folder;
        const char* top;
        Folders folders;
    } cases[] = {
        {"C:\\Made\\Deeper\\App", "C:\\Made", {"C:\\Made\\Deeper\\App", "C:\\Made\\Deeper", "C:\\Made"}},
        {"C:\\Made\\Deeper\\App\\", "c:\\made\\", {"C:\\Made\\Deeper\\App\\", "C:\\Made\\Deeper", "C:\\Made"}},
        {"C:\\Made\\..\\Made\\App", "C:/Made", {"C:\\Made\\..\\Made\\App", "C:\\Made"}},
        {"C:\\Made\\App", "C:\\Made\\App", {"C:\\Made\\App"}},
        {"C:\\Made\\App", "c:\\made\\app\\", {"C:\\Made\\App"}},
        {"C:\\Made\\App", "", {}},
        {"C:\\Made\\App", "C:\\Other", {}},
        {"C:\\Made\\App", "C:\\Ma", {}},
        {"C:\\Made\\App", "C:\\Made\\App\\Inner", {}},
        {"C:\\Made\\App", "C:\\", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Texts(platform::FoldersToRemove(platform::Wide(c.folder).c_str(), platform::Wide(c.top).c_str())),
                  c.folders)
            << c.folder << " out to " << c.top;
}
