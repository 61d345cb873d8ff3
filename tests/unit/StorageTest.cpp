// Extraction of the payload into a folder: the members written byte for byte,
// and a previous installation left as it was by every kind of failure.
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <random>
#include <vector>

#include "PayloadSupport.h"
#include "Product.h"
#include "TestSupport.h"
#include "platform/CheckedFiles.h"
#include "platform/Handles.h"
#include "setup/Main.h"
#include "setup/Storage.h"
#include "vcl/SysUtils.h"

using namespace testing_support;

namespace {

// What an extraction raised; Success when it raised nothing.
const Raised Success{};
const Raised ReadError{"EReadError", "Stream read error"};
const Raised WriteError{"EWriteError", "Stream write error"};
const Raised DamagedData{"ECompressionError", "error"};

Raised Extract(const std::string& destDir) {
    return RaisedBy([&] { ExtractSetupFiles(destDir); });
}

// The members of the payload that the tests start from; the first is larger
// than the extraction's copy buffer.
const std::string& Member(int i) {
    static const std::string members[3] = {MixedBytes(600 * 1024, 1), MixedBytes(3000, 2), MixedBytes(2000, 3)};
    return members[i];
}

std::string ValidRecords() { return Record(Member(0)) + Record(Member(1)) + Record(Member(2)); }

// Every file of a folder by name, with its contents.
using FolderContents = std::map<std::string, std::string>;

FolderContents ContentsOf(const std::string& folder) {
    FolderContents contents;
    platform::FindHandle search(platform::Wide(folder + "\\*").c_str());
    for (bool more = search.Found(); more; more = search.Next()) {
        if (search.Entry().dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const std::string name = platform::Utf8(search.Entry().cFileName);
        contents[name] = ReadBytes(folder + "\\" + name);
    }
    return contents;
}

// The member (0 to 2) that a failure's message names, or that a previous
// installation lacks; None for none.
constexpr int None = -1;

// A destination folder that holds a previous installation, complete unless a
// member is missing, whose members differ from the payload's, and a file of
// the user's.
class Destination {
public:
    explicit Destination(int missing = None) {
        for (int i = 0; i < 3; ++i)
            if (i != missing) WriteBytes(File(i), "the previous installation's " + std::string(SetupFiles[i]));
        WriteBytes(temp_ / "notes.txt", "the user's own file");
        before_ = ContentsOf(Path());
    }
    std::string Path() const { return temp_.Path(); }
    std::string File(int i) const { return temp_ / SetupFiles[i]; }
    // The folder as it was before any extraction.
    const FolderContents& Before() const { return before_; }
    // Puts the previous installation back after an extraction replaced it.
    void Restore() const {
        for (const auto& file : before_) WriteBytes(temp_ / file.first, file.second);
    }

private:
    TempDir temp_;
    FolderContents before_;
};

// The folder as it was before, and as a complete extraction leaves it.
FolderContents Unchanged(const Destination& dest) { return dest.Before(); }

FolderContents Installed(const Destination& dest) {
    FolderContents contents = dest.Before();
    for (int i = 0; i < 3; ++i) contents[SetupFiles[i]] = Member(i);
    return contents;
}

// What a folder holds, named for a failure message: each file's name and size.
std::string Describe(const FolderContents& contents) {
    std::string text;
    for (const auto& file : contents) text += " " + file.first + " (" + std::to_string(file.second.size()) + ")";
    return text;
}

void ExpectContents(const Destination& dest, const FolderContents& expected, const std::string& context) {
    const FolderContents actual = ContentsOf(dest.Path());
    EXPECT_TRUE(actual == expected) << context << ": the folder holds" << Describe(actual) << "; expected"
                                    << Describe(expected);
}

// A zlib stream that needs a preset dictionary, which the installer never has.
std::string CompressWithDictionary(const std::string& raw) {
    z_stream z{};
    deflateInit(&z, 9);
    deflateSetDictionary(&z, reinterpret_cast<const Bytef*>("dictionary"), 10);
    std::string stream(deflateBound(&z, static_cast<uLong>(raw.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = reinterpret_cast<Bytef*>(&stream[0]);
    z.avail_out = static_cast<uInt>(stream.size());
    deflate(&z, Z_FINISH);
    stream.resize(z.total_out);
    deflateEnd(&z);
    return stream;
}

// The payload with one byte of its zlib stream changed.
std::string WithByteFlipped(std::string stream, std::size_t offset) {
    stream.at(offset) = static_cast<char>(stream.at(offset) ^ 0x55);
    return stream;
}

}  // namespace

TEST(ExtractSetupFiles, NamesTheMembersAsTheProductExpects) {
    EXPECT_STREQ(SetupFiles[0], MainExeName);
    EXPECT_STREQ(SetupFiles[1], HOOK_DLL_NAME);
    EXPECT_STREQ(SetupFiles[2], UninstallerName);
}

// A staging or backup file must fit wherever its member fits, and be told
// apart from the members and from the other files of the install.
TEST(ExtractSetupFiles, StagingAndBackupNamesAreTheirOwnAndNoLongerThanAMembersName) {
    std::set<std::string> names(std::begin(SetupFiles), std::end(SetupFiles));
    for (const char* const* own : {StagingFiles, BackupFiles}) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(names.insert(own[i]).second) << own[i] << " is the name of another file of the install";
            for (const char* member : SetupFiles) EXPECT_LE(std::strlen(own[i]), std::strlen(member)) << own[i];
        }
    }
}

TEST(ExtractSetupFiles, WritesEveryMemberByteForByteOverAPreviousInstallation) {
    const std::string tail = "data after the third record, never asked for";
    const struct {
        const char* why;
        std::string payload;
    } cases[] = {
        {"three records", Compress(ValidRecords())},
        {"a fourth record and more inflated bytes", Compress(ValidRecords() + Record("fourth") + tail)},
        {"bytes after the end of the zlib stream", Compress(ValidRecords()) + "not zlib \x01\x02\xff"},
        {"stored blocks, flushed", ZlibStream({Record(Member(0)), Record(Member(1)), Record(Member(2))}, 0).Bytes()},
    };
    for (const auto& c : cases) {
        Destination dest;
        FakePayloadResource resource(c.payload);
        EXPECT_EQ(Extract(dest.Path()), Success) << c.why;
        ExpectContents(dest, Installed(dest), c.why);
    }
}

TEST(ExtractSetupFiles, InstallsIntoAnEmptyFolderWithTheTimeOfTheInstall) {
    TempDir dest;
    FakePayloadResource resource(Compress(ValidRecords()));
    FILETIME started;
    GetSystemTimeAsFileTime(&started);

    EXPECT_EQ(Extract(dest.Path()), Success);

    FolderContents expected;
    for (int i = 0; i < 3; ++i) expected[SetupFiles[i]] = Member(i);
    EXPECT_TRUE(ContentsOf(dest.Path()) == expected) << "the folder holds" << Describe(ContentsOf(dest.Path()));
    for (const char* name : SetupFiles) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        ASSERT_TRUE(GetFileAttributesExW(platform::Wide(dest / name).c_str(), GetFileExInfoStandard, &data));
        // File times are kept to a few milliseconds on some file systems.
        ULARGE_INTEGER written{{data.ftLastWriteTime.dwLowDateTime, data.ftLastWriteTime.dwHighDateTime}},
            start{{started.dwLowDateTime, started.dwHighDateTime}};
        EXPECT_GE(written.QuadPart + 20 * 10000, start.QuadPart) << name << " is written at the install";
    }
}

TEST(ExtractSetupFiles, SizeZeroGivesAnEmptyMemberAndGoesOnWithTheNextRecord) {
    Destination dest;
    FakePayloadResource resource(Compress(Record(Member(0)) + Record("") + Record(Member(2))));

    EXPECT_EQ(Extract(dest.Path()), Success);

    FolderContents expected = Installed(dest);
    expected[SetupFiles[1]] = "";
    ExpectContents(dest, expected, "an empty member");
}

// Each failure of the payload, met at any point of the stream, leaves the
// previous installation byte for byte as it was and no other file; the next
// extraction of a sound payload then replaces it.
TEST(ExtractSetupFiles, ADamagedPayloadLeavesThePreviousInstallationAsItWas) {
    const std::string valid = Compress(ValidRecords());
    // Stored blocks, flushed after each record, so that a changed byte inside
    // a member's data changes that byte only and is found by the checksum at
    // the end, after every member has been written.
    const ZlibStream stored({Record(Member(0)), Record(Member(1)), Record(Member(2)), "bytes after the records"}, 0);
    const auto withinMember = [&](std::size_t i) {
        const std::size_t start = i == 0 ? 0 : stored.Boundary(i - 1);
        return WithByteFlipped(stored.Bytes(), (start + stored.Boundary(i)) / 2);
    };
    const std::string records = ValidRecords();
    const std::size_t second = Record(Member(0)).size(), third = second + Record(Member(1)).size();
    const struct {
        const char* why;
        std::string payload;
        Raised outcome;
    } cases[] = {
        {"a damaged byte in the main program's data", withinMember(0), DamagedData},
        {"a damaged byte in the hook library's data", withinMember(1), DamagedData},
        {"a damaged byte in the uninstaller's data", withinMember(2), DamagedData},
        {"a damaged byte past the records", withinMember(3), DamagedData},
        {"a damaged checksum", WithByteFlipped(valid, valid.size() - 1), DamagedData},
        {"the stream cut within its checksum", valid.substr(0, valid.size() - 2), DamagedData},
        {"data that ends within the first Size", Compress(records.substr(0, 2)), ReadError},
        {"data that ends within the first Data", Compress(records.substr(0, 550 * 1024)), ReadError},
        {"data that ends within the second Size", Compress(records.substr(0, second + 3)), ReadError},
        {"data that ends within the second Data", Compress(records.substr(0, second + 100)), ReadError},
        {"data that ends within the third Size", Compress(records.substr(0, third + 1)), ReadError},
        {"data that ends within the third Data", Compress(records.substr(0, records.size() - 1)), ReadError},
        {"a Size larger than the data that follows, and source bytes after the stream",
         Compress(Record(Member(0)) + Record(Member(1)) + Record(5000, Member(2))) + "trailing", ReadError},
        {"a negative Size", Compress(Record(Member(0)) + Record(-2, Member(1)) + Record(Member(2))),
         {"EReadError", "Invalid size -2 of " HOOK_DLL_NAME}},
        {"an invalid deflate block in the second member",
         stored.Bytes().substr(0, stored.Boundary(0)) + "\x07" + stored.Bytes().substr(stored.Boundary(0) + 1),
         DamagedData},
        {"a bad zlib header", std::string("\x78\x00", 2) + valid.substr(2), DamagedData},
        {"not zlib at all", "PK\x03\x04 an archive of another kind", DamagedData},
        {"a preset dictionary", CompressWithDictionary(ValidRecords()), DamagedData},
        {"an empty resource", "", ReadError},
    };
    for (const auto& c : cases) {
        Destination dest;
        FakePayloadResource resource(c.payload);
        EXPECT_EQ(Extract(dest.Path()), c.outcome) << c.why;
        ExpectContents(dest, Unchanged(dest), c.why);

        resource.Replace(valid);
        EXPECT_EQ(Extract(dest.Path()), Success) << c.why << ", second run";
        ExpectContents(dest, Installed(dest), std::string(c.why) + ", second run");
    }
}

TEST(ExtractSetupFiles, AMissingResourceLeavesThePreviousInstallationAsItWas) {
    Destination dest;

    EXPECT_EQ(Extract(dest.Path()), (Raised{"EResNotFound", "Resource SETUPFILES not found"}));
    ExpectContents(dest, Unchanged(dest), "no resource");
}

namespace {

// The disk's free space for the stand-ins: writes beyond it fail.
std::size_t diskSpace;

BOOL WINAPI WriteUntilDiskFull(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped) {
    DWORD fits = static_cast<DWORD>(std::min<std::size_t>(count, diskSpace));
    BOOL ok = ::WriteFile(file, buffer, fits, written, overlapped);
    diskSpace -= *written;
    if (!ok || fits == count) return ok;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

// A member that another program takes into use while the payload is read:
// it opens the file at the first write of a staging file, and holds it.
std::string takenIntoUse;
HANDLE heldSinceWriting = INVALID_HANDLE_VALUE;

BOOL WINAPI TakeIntoUseWhileWriting(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written,
                                    LPOVERLAPPED overlapped) {
    if (heldSinceWriting == INVALID_HANDLE_VALUE)
        heldSinceWriting = CreateFileW(platform::Wide(takenIntoUse).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, 0, nullptr);
    return ::WriteFile(file, buffer, count, written, overlapped);
}

// Files whose length the disk cannot hold from the given one on (counted
// from 0 in the order they are set).
int reservationsLeft;

BOOL WINAPI ReserveUntilDiskFull(HANDLE file) {
    if (reservationsLeft-- > 0) return ::SetEndOfFile(file);
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

BOOL WINAPI FailFlush(HANDLE) {
    SetLastError(ERROR_IO_DEVICE);
    return FALSE;
}

// Refuses to create any staging file, as a folder without the right to add
// files would.
HANDLE WINAPI RefuseStagingFiles(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                 DWORD disposition, DWORD flags, HANDLE templateFile) {
    if (platform::Utf8(name).find("\\" STAGING_PREFIX) != std::string::npos) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return ::CreateFileW(name, access, share, security, disposition, flags, templateFile);
}

// A member file held open, as a running program or another program that has
// loaded a library holds it, for the object's lifetime.
class HeldOpen {
public:
    explicit HeldOpen(const std::string& path)
        : handle_(CreateFileW(platform::Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                              nullptr)) {}
    ~HeldOpen() { CloseHandle(handle_); }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;

private:
    HANDLE handle_;
};

}  // namespace

// Faults of the disk and of the member files, with a sound payload: each
// leaves the previous installation byte for byte as it was and no other file,
// and the next extraction, without the fault, replaces it.
TEST(ExtractSetupFiles, AFaultOfTheDiskOrTheFilesLeavesThePreviousInstallationAsItWas) {
    using WriteFn = decltype(&::WriteFile);
    using ReserveFn = decltype(&::SetEndOfFile);
    const auto diskFullWithin = [](int member) {
        return [member](const Destination& dest) {
            diskSpace = 100;
            for (int i = 0; i < member; ++i) diskSpace += Member(i).size();
            platform::ScopedOverride<WriteFn> disk(&platform::Services::WriteFile, WriteUntilDiskFull);
            return Extract(dest.Path());
        };
    };
    const auto diskFullAtReserving = [](int member) {
        return [member](const Destination& dest) {
            reservationsLeft = member;
            platform::ScopedOverride<ReserveFn> disk(&platform::Services::SetEndOfFile, ReserveUntilDiskFull);
            return Extract(dest.Path());
        };
    };
    const auto inUse = [](int member) {
        return [member](const Destination& dest) {
            HeldOpen held(dest.File(member));
            return Extract(dest.Path());
        };
    };
    const struct {
        const char* why;
        std::function<Raised(const Destination&)> extract;
        Raised outcome;
        int named;
    } cases[] = {
        {"the disk full within the main program", diskFullWithin(0), WriteError, None},
        {"the disk full within the hook library", diskFullWithin(1), WriteError, None},
        {"the disk full within the uninstaller", diskFullWithin(2), WriteError, None},
        {"no room for the main program's length", diskFullAtReserving(0), WriteError, None},
        {"no room for the uninstaller's length", diskFullAtReserving(2), WriteError, None},
        {"the written files cannot be flushed to the disk",
         [](const Destination& dest) {
             platform::ScopedOverride<decltype(&::FlushFileBuffers)> flush(&platform::Services::FlushFileBuffers,
                                                                           FailFlush);
             return Extract(dest.Path());
         },
         WriteError, None},
        {"the main program in use", inUse(0), {"EFileInUse", "Cannot create file "}, 0},
        {"the hook library in use", inUse(1), {"EFileInUse", "Cannot create file "}, 1},
        {"the uninstaller in use", inUse(2), {"EFileInUse", "Cannot create file "}, 2},
        {"the uninstaller taken into use while the payload is read",
         [](const Destination& dest) {
             takenIntoUse = dest.File(2);
             Raised raised;
             {
                 platform::ScopedOverride<WriteFn> take(&platform::Services::WriteFile, TakeIntoUseWhileWriting);
                 raised = Extract(dest.Path());
             }
             CloseHandle(heldSinceWriting);
             heldSinceWriting = INVALID_HANDLE_VALUE;
             return raised;
         },
         {"EFileInUse", "Cannot create file "}, 2},
        {"a read-only hook library",
         [](const Destination& dest) {
             SetFileAttributesW(platform::Wide(dest.File(1)).c_str(), FILE_ATTRIBUTE_READONLY);
             Raised raised = Extract(dest.Path());
             SetFileAttributesW(platform::Wide(dest.File(1)).c_str(), FILE_ATTRIBUTE_NORMAL);
             return raised;
         },
         {"EFCreateError", "Cannot create file "}, 1},
        {"a folder where no staging file can be made",
         [](const Destination& dest) {
             platform::ScopedOverride<decltype(&::CreateFileW)> refuse(&platform::Services::CreateFileW,
                                                                       RefuseStagingFiles);
             return Extract(dest.Path());
         },
         {"EFCreateError", "Cannot create file "}, 0},
    };
    for (const auto& c : cases) {
        Destination dest;
        FakePayloadResource resource(Compress(ValidRecords()));
        Raised expected = c.outcome;
        if (c.named != None) expected.message += dest.File(c.named);
        EXPECT_EQ(c.extract(dest), expected) << c.why;
        ExpectContents(dest, Unchanged(dest), c.why);

        EXPECT_EQ(Extract(dest.Path()), Success) << c.why << ", second run";
        ExpectContents(dest, Installed(dest), std::string(c.why) + ", second run");
    }
}

namespace {

// Refusals that the stand-ins below give, by the operation and the name of the
// file it acts on ("move ~orv0.tmp": a move by its source; "delete", "link"
// and "copy" the same way): how many times (Always: every time) and with
// which error, after letting the first tries through where asked. And how
// often each operation was tried.
constexpr int Always = -1;
struct Refusal {
    int times;
    DWORD error;
    int after = 0;  // the tries let through first
};
using Refusals = std::map<std::string, Refusal>;
Refusals refusals;
std::map<std::string, int> tries;

// Whether the operation on the file is refused this time; sets the error then.
bool Refuses(const std::string& operation, LPCWSTR path) {
    const std::string file = platform::Utf8(path);
    const std::string key = operation + " " + file.substr(file.find_last_of('\\') + 1);
    ++tries[key];
    auto found = refusals.find(key);
    if (found == refusals.end() || found->second.times == 0) return false;
    if (found->second.after > 0) {
        --found->second.after;
        return false;
    }
    if (found->second.times != Always) --found->second.times;
    SetLastError(found->second.error);
    return true;
}

// Moves and deletes act on open files: by the name the file has when asked.
BOOL WINAPI RefusingMoveOrDelete(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD size) {
    wchar_t path[2 * MAX_PATH] = {};
    ::GetFinalPathNameByHandleW(file, path, 2 * MAX_PATH, FILE_NAME_NORMALIZED);
    const char* operation = kind == FileRenameInfo ? "move" : kind == FileDispositionInfo ? "delete" : "set";
    return !Refuses(operation, path) && ::SetFileInformationByHandle(file, kind, information, size);
}

BOOL WINAPI RefusingLink(LPCWSTR link, LPCWSTR existing, LPSECURITY_ATTRIBUTES security) {
    return !Refuses("link", existing) && ::CreateHardLinkW(link, existing, security);
}

BOOL WINAPI RefusingCopy(LPCWSTR from, LPCWSTR to, BOOL failIfExists) {
    return !Refuses("copy", from) && ::CopyFileW(from, to, failIfExists);
}

HANDLE WINAPI RefusingOpen(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                           DWORD disposition, DWORD flags, HANDLE templateFile) {
    if (Refuses("open", name)) return INVALID_HANDLE_VALUE;
    return ::CreateFileW(name, access, share, security, disposition, flags, templateFile);
}

// The check that member i can be replaced, the final move of member i, and
// the one that puts it back.
std::string CheckOf(int i) { return std::string("open ") + SetupFiles[i]; }
std::string MoveOf(int i) { return std::string("move ") + StagingFiles[i]; }
std::string PutBackOf(int i) { return std::string("move ") + BackupFiles[i]; }

// A volume without hard links (FAT), with some more refusals.
Refusals WithoutHardLinks(Refusals more = {}) {
    for (const char* member : SetupFiles) more[std::string("link ") + member] = {Always, ERROR_INVALID_FUNCTION};
    return more;
}

// The folder with the given members new and the rest as before.
FolderContents WithNew(const Destination& dest, const std::vector<int>& members) {
    FolderContents contents = dest.Before();
    for (int i : members) contents[SetupFiles[i]] = Member(i);
    return contents;
}

}  // namespace

// The final step replaces every member or none. A member's check (before the
// payload is read and before the moves) or move that another program holds up
// for a moment is tried again; a move refused for good, or for another reason,
// puts the members moved before it back as they were, byte for byte, and names
// its member. A member that cannot be put back keeps its new file:
// every member's name holds a whole file. No staging or backup file is left,
// the waiting is bounded, and the next extraction, without the refusals,
// replaces the members.
TEST(ExtractSetupFiles, TheFinalStepReplacesEveryMemberOrNone) {
    const Refusal held{Always, ERROR_SHARING_VIOLATION};
    const struct {
        const char* why;
        int missing;  // the member the previous installation lacks
        Refusals refused;
        int named;  // the member the failure names; None for success
        std::vector<int> newMembers;
        std::string counted;  // an operation whose tries are counted, and their number
        int count;
    } cases[] = {
        {"the main program read a moment by another program when first checked", None,
         {{CheckOf(0), {1, ERROR_SHARING_VIOLATION}}}, None, {0, 1, 2}, CheckOf(0), 3},
        {"the hook library read a moment by another program when checked before the moves", None,
         {{CheckOf(1), {2, ERROR_SHARING_VIOLATION, 1}}}, None, {0, 1, 2}, CheckOf(1), 4},
        {"the hook library's check refused for another reason, not tried again", None,
         {{CheckOf(1), {Always, ERROR_INVALID_PARAMETER}}}, 1, {}, CheckOf(1), 1},
        {"the main program's move refused once, its new file read by another program", None,
         {{MoveOf(0), {1, ERROR_SHARING_VIOLATION}}}, None, {0, 1, 2}, MoveOf(0), 2},
        {"the hook library's move refused twice, locked", None, {{MoveOf(1), {2, ERROR_LOCK_VIOLATION}}}, None,
         {0, 1, 2}, MoveOf(1), 3},
        {"the uninstaller's move refused once, denied", None, {{MoveOf(2), {1, ERROR_ACCESS_DENIED}}}, None,
         {0, 1, 2}, MoveOf(2), 2},
        {"the main program's move refused for good", None, {{MoveOf(0), held}}, 0, {}, "", 0},
        {"the hook library's move refused for good", None, {{MoveOf(1), held}}, 1, {}, "", 0},
        {"the uninstaller's move refused for good", None, {{MoveOf(2), held}}, 2, {}, "", 0},
        {"the uninstaller's move refused for another reason, not tried again", None,
         {{MoveOf(2), {Always, ERROR_INVALID_PARAMETER}}}, 2, {}, MoveOf(2), 1},
        {"the uninstaller's move refused for good, and putting the main program back too", None,
         {{MoveOf(2), held}, {PutBackOf(0), held}}, 2, {0}, "", 0},
        {"no hook library before, the uninstaller's move refused for good", 1, {{MoveOf(2), held}}, 2, {}, "", 0},
        {"no hook library before, the uninstaller's move refused for good, and deleting the new hook library too", 1,
         {{MoveOf(2), held}, {std::string("delete ") + HOOK_DLL_NAME, held}}, 2, {1}, "", 0},
        {"no hard links on the volume: copies kept", None, WithoutHardLinks(), None, {0, 1, 2}, "", 0},
        {"no hard links on the volume, no hook library before", 1, WithoutHardLinks(), None, {0, 1, 2}, "", 0},
        {"no hard links on the volume, the uninstaller's move refused for good", None,
         WithoutHardLinks({{MoveOf(2), held}}), 2, {}, "", 0},
        {"no hard links on the volume, and no room for a copy of the hook library", None,
         WithoutHardLinks({{std::string("copy ") + HOOK_DLL_NAME, {Always, ERROR_DISK_FULL}}}), 1, {}, "", 0},
        {"the uninstaller's move refused for good, its staging file held twice when deleted", None,
         {{MoveOf(2), held}, {std::string("delete ") + StagingFiles[2], {2, ERROR_SHARING_VIOLATION}}}, 2, {},
         std::string("delete ") + StagingFiles[2], 3},
        {"the main program's backup held once when deleted after the install", None,
         {{std::string("delete ") + BackupFiles[0], {1, ERROR_SHARING_VIOLATION}}}, None, {0, 1, 2},
         std::string("delete ") + BackupFiles[0], 2},
    };
    for (const auto& c : cases) {
        Destination dest(c.missing);
        FakePayloadResource resource(Compress(ValidRecords()));
        refusals = c.refused;
        tries.clear();
        const Raised expected =
            c.named == None ? Success : Raised{"EFCreateError", "Cannot create file " + dest.File(c.named)};
        const ULONGLONG started = GetTickCount64();
        {
            platform::ScopedOverride<decltype(&::SetFileInformationByHandle)> moveOrDelete(
                &platform::Services::SetFileInformationByHandle, RefusingMoveOrDelete);
            platform::ScopedOverride<decltype(&::CreateHardLinkW)> link(&platform::Services::CreateHardLinkW,
                                                                        RefusingLink);
            platform::ScopedOverride<decltype(&::CopyFileW)> copy(&platform::Services::CopyFileW, RefusingCopy);
            platform::ScopedOverride<decltype(&::CreateFileW)> open(&platform::Services::CreateFileW, RefusingOpen);
            EXPECT_EQ(Extract(dest.Path()), expected) << c.why;
        }
        EXPECT_LT(GetTickCount64() - started, 2000u) << c.why << ": the extraction waited too long";
        ExpectContents(dest, WithNew(dest, c.newMembers), c.why);
        if (!c.counted.empty()) {
            EXPECT_EQ(tries[c.counted], c.count) << c.why << ": " << c.counted;
        }

        EXPECT_EQ(Extract(dest.Path()), Success) << c.why << ", second run";
        ExpectContents(dest, Installed(dest), std::string(c.why) + ", second run");
    }
}

// What a killed run leaves (staging files, whole or cut, and a member kept
// under its backup name) is cleared by the next extraction into the folder,
// whether it succeeds or fails.
TEST(ExtractSetupFiles, ClearsTheFilesOfAKilledRun) {
    const struct {
        const char* why;
        std::string payload;
        Raised outcome;
        Refusals refused;
    } cases[] = {
        {"a sound payload", Compress(ValidRecords()), Success, {}},
        {"a payload that ends within the first member", Compress(ValidRecords().substr(0, 1000)), ReadError, {}},
        {"a sound payload, the killed run's backup held a moment", Compress(ValidRecords()), Success,
         {{std::string("delete ") + BackupFiles[1], {1, ERROR_SHARING_VIOLATION}}}},
    };
    for (const auto& c : cases) {
        Destination dest;
        FolderContents expected = c.outcome == Success ? Installed(dest) : Unchanged(dest);
        WriteBytes(dest.Path() + "\\" + StagingFiles[0], Member(0));
        WriteBytes(dest.Path() + "\\" + StagingFiles[2], Member(2).substr(0, 10));
        ASSERT_TRUE(CreateHardLinkW(platform::Wide(dest.Path() + "\\" + BackupFiles[1]).c_str(),
                                    platform::Wide(dest.File(1)).c_str(), nullptr));
        FakePayloadResource resource(c.payload);
        refusals = c.refused;
        platform::ScopedOverride<decltype(&::SetFileInformationByHandle)> erase(
            &platform::Services::SetFileInformationByHandle, RefusingMoveOrDelete);

        EXPECT_EQ(Extract(dest.Path()), c.outcome) << c.why;
        ExpectContents(dest, expected, c.why);
    }
}

TEST(ExtractSetupFiles, MissingFolderIsNamedInTheMessage) {
    TempDir temp;
    FakePayloadResource resource(Compress(ValidRecords()));

    EXPECT_EQ(Extract(temp / "missing"), (Raised{"EFCreateError", "Cannot create file " + temp / "missing\\" MAIN_EXE_NAME}));
}

// Payloads derived from a valid one by truncation and by changed bytes: each
// extraction ends with success, or with one of the known failures and the
// previous installation as it was.
TEST(ExtractSetupFiles, DamagedPayloadsFailCleanly) {
    const std::string members[3] = {MixedBytes(20000, 4), MixedBytes(6000, 5), MixedBytes(3000, 6)};
    const std::string valid = Compress(Record(members[0]) + Record(members[1]) + Record(members[2]));
    Destination dest;
    FakePayloadResource resource(valid);
    auto knownFailure = [](const Raised& outcome) {
        return outcome == ReadError || outcome == DamagedData ||
               (outcome.kind == "EReadError" && outcome.message.rfind("Invalid size -", 0) == 0);
    };
    // The folder after the extraction of a payload, the previous installation
    // put back for the next.
    auto expectClean = [&](const std::string& payload, const std::string& change) {
        resource.Replace(payload);
        const Raised outcome = Extract(dest.Path());
        if (outcome == Success) {
            for (int i = 0; i < 3; ++i) ASSERT_EQ(ReadBytes(dest.File(i)), members[i]) << change;
            dest.Restore();
        } else {
            ASSERT_TRUE(knownFailure(outcome)) << change << ": " << outcome;
        }
        ASSERT_TRUE(ContentsOf(dest.Path()) == dest.Before()) << change << ": " << Describe(ContentsOf(dest.Path()));
    };

    for (std::size_t length = 0; length < valid.size(); length += length < 64 || valid.size() - length < 64 ? 1 : 7)
        expectClean(valid.substr(0, length), "cut to " + std::to_string(length) + " bytes");

    std::mt19937 random(11);
    for (int trial = 0; trial < 1500; ++trial) {
        std::string payload = valid;
        std::size_t offset = random() % payload.size();
        payload[offset] = static_cast<char>(payload[offset] ^ (1 << random() % 8));
        expectClean(payload, "byte " + std::to_string(offset) + " changed");
    }
}

namespace {

// What another user plants at a name of the install, leading to a file or
// folder outside the destination.
enum class Planting { FileLinkOnWindows, FileLinkOnWine, FolderLink, SecondName };

// The name planted, what it is, and where it leads: the stand-ins below show
// the plain file at that name as the system shows a link to a file.
std::string plantedName, plantedTarget;
Planting planted;

bool NamesThePlanted(const wchar_t* path) {
    const std::string file = platform::Utf8(path);
    return !plantedName.empty() && file.size() > plantedName.size() &&
           file.compare(file.size() - plantedName.size() - 1, std::string::npos, "\\" + plantedName) == 0;
}

// A link to a file as Wine shows it: a plain file, whose final path is the
// target's.
DWORD WINAPI FinalPathOfPlanted(HANDLE file, LPWSTR path, DWORD room, DWORD flags) {
    const DWORD length = ::GetFinalPathNameByHandleW(file, path, room, flags);
    if (length == 0 || length >= room || planted != Planting::FileLinkOnWine || !NamesThePlanted(path))
        return length;
    const platform::WideText target = platform::Wide("\\\\?\\" + plantedTarget);
    if (target.size() >= room) return static_cast<DWORD>(target.size() + 1);
    lstrcpyW(path, target.c_str());
    return static_cast<DWORD>(target.size());
}

// A link to a file as Windows shows it, opened as itself: a reparse point.
BOOL WINAPI ReparsePointPlanted(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD size) {
    if (!::GetFileInformationByHandleEx(file, kind, information, size)) return FALSE;
    wchar_t path[2 * MAX_PATH] = {};
    ::GetFinalPathNameByHandleW(file, path, 2 * MAX_PATH, FILE_NAME_NORMALIZED);
    if (kind == FileAttributeTagInfo && planted == Planting::FileLinkOnWindows && NamesThePlanted(path)) {
        auto* tag = static_cast<FILE_ATTRIBUTE_TAG_INFO*>(information);
        tag->FileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        tag->ReparseTag = IO_REPARSE_TAG_SYMLINK;
    }
    return TRUE;
}

// Plants at a name; a second name is one of the outside file.
void Plant(Planting kind, const std::string& at, const std::string& outside) {
    switch (kind) {
    case Planting::FolderLink:
        // A folder at the name, reached as a link to one is.
        ASSERT_TRUE(MakeDirectory(at));
        WriteBytes(at + "\\inside.txt", "a file inside the folder behind the link");
        break;
    case Planting::SecondName:
        ASSERT_TRUE(CreateHardLinkW(platform::Wide(at).c_str(), platform::Wide(outside).c_str(), nullptr));
        break;
    default:
        WriteBytes(at, "the file standing for the link");
    }
}

}  // namespace

// Each name of the install (staging, backup, member) planted as a link to a
// file (as Windows and as Wine show it), as a folder or a link to one, and as
// a second name of a file outside the folder, for a first install and a
// reinstall: the extraction refuses with the message naming the member, and
// nothing is written, moved or deleted, in the folder or outside. Once the
// name is gone, the next extraction installs.
TEST(ExtractSetupFiles, RefusesEveryPlantedNameAndTouchesNothing) {
    const struct {
        const char* why;
        Planting kind;
    } plantings[] = {
        {"a link to a file, as Windows shows it", Planting::FileLinkOnWindows},
        {"a link to a file, as Wine shows it", Planting::FileLinkOnWine},
        {"a folder", Planting::FolderLink},
        {"a second name of a file outside", Planting::SecondName},
    };
    const struct {
        const char* role;
        const char* const* names;
    } roles[] = {{"staging", StagingFiles}, {"backup", BackupFiles}, {"member", SetupFiles}};
    TempDir outsideFolder;
    const std::string outside = outsideFolder / "outside.txt", outsideBytes = "a file of another user";
    WriteBytes(outside, outsideBytes);
    FakePayloadResource resource(Compress(ValidRecords()));
    platform::ScopedOverride<decltype(&::GetFinalPathNameByHandleW)> finalPath(
        &platform::Services::GetFinalPathNameByHandleW, FinalPathOfPlanted);
    platform::ScopedOverride<decltype(&::GetFileInformationByHandleEx)> information(
        &platform::Services::GetFileInformationByHandleEx, ReparsePointPlanted);
    for (const auto& planting : plantings) {
        for (const auto& role : roles) {
            for (int i = 0; i < 3; ++i) {
                for (const bool reinstall : {false, true}) {
                    const std::string why = std::string(planting.why) + " as the " + role.role + " name " +
                                            role.names[i] + (reinstall ? ", reinstall" : ", first install");
                    Destination dest(reinstall ? None : i);
                    const std::string at = dest.Path() + "\\" + role.names[i];
                    if (reinstall && role.names == SetupFiles) DeleteFileW(platform::Wide(at).c_str());
                    Plant(planting.kind, at, outside);
                    const FolderContents before = ContentsOf(dest.Path());
                    plantedName = role.names[i];
                    plantedTarget = outside;
                    planted = planting.kind;

                    EXPECT_EQ(Extract(dest.Path()), (Raised{"EFCreateError", "Cannot create file " + dest.File(i)}))
                        << why;
                    plantedName.clear();
                    EXPECT_TRUE(ContentsOf(dest.Path()) == before) << why << ": " << Describe(ContentsOf(dest.Path()));
                    EXPECT_EQ(ReadBytes(outside), outsideBytes) << why;
                    if (planting.kind == Planting::FolderLink) {
                        EXPECT_EQ(ReadBytes(at + "\\inside.txt"), "a file inside the folder behind the link") << why;
                        RemoveTree(at);
                    } else {
                        DeleteFileW(platform::Wide(at).c_str());
                    }
                    EXPECT_EQ(Extract(dest.Path()), Success) << why << ", the name gone";
                }
            }
        }
    }
}

// What a checked open admits: the plain file of the folder with a single name,
// or with the second name asked for when that is the same file.
TEST(CheckedFiles, OpenOnlyThePlainFileOfTheFolderWithItsOwnNames) {
    TempDir folder, elsewhere;
    WriteBytes(folder / "plain", "a plain file");
    WriteBytes(folder / "member", "a member");
    ASSERT_TRUE(CreateHardLinkW(platform::Wide(folder / "backup").c_str(), platform::Wide(folder / "member").c_str(),
                                nullptr));
    WriteBytes(elsewhere / "outside", "a file elsewhere");
    ASSERT_TRUE(CreateHardLinkW(platform::Wide(folder / "second").c_str(),
                                platform::Wide(elsewhere / "outside").c_str(), nullptr));
    ASSERT_TRUE(MakeDirectory(folder / "folder"));
    const struct {
        const wchar_t* name;
        const wchar_t* secondName;
        DWORD error;  // ERROR_SUCCESS: opened
    } cases[] = {
        {L"plain", nullptr, ERROR_SUCCESS},
        {L"PLAIN", nullptr, ERROR_SUCCESS},
        {L"missing", nullptr, ERROR_FILE_NOT_FOUND},
        {L"member", nullptr, platform::NotTheCheckedFile},
        {L"member", L"backup", ERROR_SUCCESS},
        {L"backup", L"member", ERROR_SUCCESS},
        {L"member", L"plain", platform::NotTheCheckedFile},
        {L"second", L"member", platform::NotTheCheckedFile},
        {L"folder", nullptr, platform::NotTheCheckedFile},
    };
    const platform::CheckedFolder checked(platform::Wide(folder.Path()));
    for (const auto& c : cases) {
        SetLastError(ERROR_SUCCESS);
        const platform::KernelHandle file =
            platform::OpenCheckedFile(checked, c.name, GENERIC_READ, FILE_SHARE_READ, c.secondName);
        const DWORD error = file.Valid() ? ERROR_SUCCESS : GetLastError();
        EXPECT_EQ(error, c.error) << platform::Utf8(c.name) << " (" << (c.secondName ? "with" : "without")
                                  << " a second name)";
    }
    EXPECT_EQ(ReadBytes(elsewhere / "outside"), "a file elsewhere");
}

// A checked file is moved over another's name by its open handle: the name
// alone is replaced, and the handle follows the file to its new name.
TEST(CheckedFiles, MoveTheOpenFileOverTheMembersName) {
    TempDir folder;
    const platform::CheckedFolder checked(platform::Wide(folder.Path()));
    WriteBytes(folder / "staged", "the staged bytes");
    WriteBytes(folder / "member", "the old member");
    platform::KernelHandle staged = platform::OpenCheckedFile(checked, L"staged", DELETE, FILE_SHARE_READ);
    ASSERT_TRUE(staged.Valid());

    EXPECT_TRUE(platform::MoveOpenFile(staged.Get(), checked, L"member"));
    wchar_t moved[2 * MAX_PATH] = {};
    GetFinalPathNameByHandleW(staged.Get(), moved, 2 * MAX_PATH, FILE_NAME_NORMALIZED);
    staged = platform::KernelHandle();
    EXPECT_EQ(platform::Utf8(moved).substr(platform::Utf8(moved).size() - 7), "\\member");
    EXPECT_EQ(ReadBytes(folder / "member"), "the staged bytes");
    EXPECT_FALSE(FileExists(folder / "staged"));
}
