// Extraction of the payload into a folder: the members written byte for
// byte, and what each kind of failure leaves on disk.
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <random>

#include "PayloadSupport.h"
#include "Product.h"
#include "TestSupport.h"
#include "setup/Main.h"
#include "setup/Storage.h"
#include "vcl/SysUtils.h"

using namespace testing_support;

namespace {

// What an extraction raised; Success when it raised nothing.
const Raised Success{};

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

std::string OldContent(int i) { return "content of an earlier installation, file " + std::to_string(i); }

// A destination folder that already holds files of the members' names.
class Destination {
public:
    Destination() {
        for (int i = 0; i < 3; ++i) WriteBytes(File(i), OldContent(i));
    }
    std::string Path() const { return temp_.Path(); }
    std::string File(int i) const { return temp_ / SetupFiles[i]; }

private:
    TempDir temp_;
};

// What a member's file holds after an extraction.
enum class State { Complete, Prefix, Untouched };

const char* Describe(State state) {
    switch (state) {
    case State::Complete: return "complete";
    case State::Prefix: return "a shorter prefix of the member";
    default: return "untouched";
    }
}

void ExpectFiles(const Destination& dest, const std::vector<State>& states, const std::string& context) {
    for (int i = 0; i < 3; ++i) {
        std::string content = ReadBytes(dest.File(i));
        bool ok = states[i] == State::Complete    ? content == Member(i)
                  : states[i] == State::Prefix ? content.size() < Member(i).size() &&
                                                      Member(i).compare(0, content.size(), content) == 0
                                                : content == OldContent(i);
        EXPECT_TRUE(ok) << context << ": " << SetupFiles[i] << " should be " << Describe(states[i]) << ", holds "
                        << content.size() << " bytes";
    }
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

TEST(ExtractSetupFiles, WritesEveryMemberByteForByteOverExistingFiles) {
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
        ExpectFiles(dest, {State::Complete, State::Complete, State::Complete}, c.why);
    }
}

TEST(ExtractSetupFiles, SizeZeroCutsAnExistingFileAndGoesOnWithTheNextRecord) {
    Destination dest;
    FakePayloadResource resource(Compress(Record(Member(0)) + Record("") + Record(Member(2))));

    EXPECT_EQ(Extract(dest.Path()), Success);

    EXPECT_EQ(ReadBytes(dest.File(0)), Member(0));
    EXPECT_EQ(ReadBytes(dest.File(1)), "");
    EXPECT_EQ(ReadBytes(dest.File(2)), Member(2));
}

TEST(ExtractSetupFiles, EachFailureLeavesWhatWasWrittenAndASecondRunSucceeds) {
    using S = State;
    const std::string valid = Compress(ValidRecords());
    // Stored blocks, flushed within the second member's data and after the
    // third record, so that a block starts at a known place and a changed
    // byte past the records changes the inflated bytes only.
    const std::string records = ValidRecords();
    const std::size_t withinSecond = Record(Member(0)).size() + 1000, afterThird = records.size();
    const ZlibStream flushed({records.substr(0, withinSecond), records.substr(withinSecond, afterThird - withinSecond),
                              "bytes after the third record"},
                             0);
    const struct {
        const char* why;
        std::string payload;
        Raised outcome;
        std::vector<State> files;
    } cases[] = {
        {"data ends within the third Size", Compress(Record(Member(0)) + Record(Member(1)) + std::string("\x10\x00", 2)),
         {"EReadError", "Stream read error"}, {S::Complete, S::Complete, S::Untouched}},
        {"data ends within the first Data, after two copy pieces",
         Compress(Record(Member(0)).substr(0, 550 * 1024)),
         {"EReadError", "Stream read error"}, {S::Prefix, S::Untouched, S::Untouched}},
        {"a Size larger than the data that follows, and source bytes after the stream",
         Compress(Record(Member(0)) + Record(Member(1)) + Record(5000, Member(2))) + "trailing",
         {"EReadError", "Stream read error"}, {S::Complete, S::Complete, S::Prefix}},
        {"a negative Size", Compress(Record(Member(0)) + Record(-2, Member(1)) + Record(Member(2))),
         {"EReadError", "Invalid size -2 of " HOOK_DLL_NAME}, {S::Complete, S::Untouched, S::Untouched}},
        {"a bad zlib header", std::string("\x78\x00", 2) + valid.substr(2),
         {"ECompressionError", "error"}, {S::Untouched, S::Untouched, S::Untouched}},
        {"not zlib at all", "PK\x03\x04 an archive of another kind",
         {"ECompressionError", "error"}, {S::Untouched, S::Untouched, S::Untouched}},
        {"an invalid deflate block in the second member",
         flushed.Bytes().substr(0, flushed.Boundary(0)) + "\x07" + flushed.Bytes().substr(flushed.Boundary(0) + 1),
         {"ECompressionError", "error"}, {S::Complete, S::Prefix, S::Untouched}},
        {"an Adler-32 mismatch, met while the third member is copied", WithByteFlipped(valid, valid.size() - 1),
         {"ECompressionError", "error"}, {S::Complete, S::Complete, S::Prefix}},
        {"damage past the third record that only the checksum shows",
         WithByteFlipped(flushed.Bytes(), flushed.Boundary(1) + 8),
         {"ECompressionError", "error"}, {S::Complete, S::Complete, S::Complete}},
        {"the stream cut within its checksum", valid.substr(0, valid.size() - 2),
         {"ECompressionError", "error"}, {S::Complete, S::Complete, S::Complete}},
        {"a preset dictionary", CompressWithDictionary(ValidRecords()),
         {"ECompressionError", "error"}, {S::Untouched, S::Untouched, S::Untouched}},
        {"an empty resource", "", {"EReadError", "Stream read error"}, {S::Untouched, S::Untouched, S::Untouched}},
    };
    for (const auto& c : cases) {
        Destination dest;
        FakePayloadResource resource(c.payload);
        EXPECT_EQ(Extract(dest.Path()), c.outcome) << c.why;
        ExpectFiles(dest, c.files, c.why);

        resource.Replace(valid);
        EXPECT_EQ(Extract(dest.Path()), Success) << c.why << ", second run";
        ExpectFiles(dest, {S::Complete, S::Complete, S::Complete}, std::string(c.why) + ", second run");
    }
}


TEST(ExtractSetupFiles, AMemberFileInUseCannotBeCreatedUntilItIsFreed) {
    Destination dest;
    FakePayloadResource resource(Compress(ValidRecords()));
    HANDLE inUse = CreateFileA(dest.File(1).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(inUse, INVALID_HANDLE_VALUE);

    EXPECT_EQ(Extract(dest.Path()), (Raised{"EFCreateError", "Cannot create file " + dest.File(1)}));
    CloseHandle(inUse);
    ExpectFiles(dest, {State::Complete, State::Untouched, State::Untouched}, "file in use");

    EXPECT_EQ(Extract(dest.Path()), Success);
    ExpectFiles(dest, {State::Complete, State::Complete, State::Complete}, "file freed");
}

TEST(ExtractSetupFiles, MissingFolderIsNamedInTheMessage) {
    TempDir temp;
    FakePayloadResource resource(Compress(ValidRecords()));

    EXPECT_EQ(Extract(temp / "missing"), (Raised{"EFCreateError", "Cannot create file " + temp / "missing\\" MAIN_EXE_NAME}));
}

namespace {

// The disk's free space for the WriteFile stand-in: writes beyond it fail.
std::size_t diskSpace;

BOOL WINAPI WriteUntilDiskFull(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped) {
    DWORD fits = static_cast<DWORD>(std::min<std::size_t>(count, diskSpace));
    BOOL ok = ::WriteFile(file, buffer, fits, written, overlapped);
    diskSpace -= *written;
    if (!ok || fits == count) return ok;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

}  // namespace

TEST(ExtractSetupFiles, AShortWriteFailsAndTheFileIsClosed) {
    Destination dest;
    FakePayloadResource resource(Compress(ValidRecords()));
    {
        platform::ScopedOverride<decltype(&::WriteFile)> disk(&platform::Services::WriteFile, WriteUntilDiskFull);
        diskSpace = Member(0).size() + 100;

        EXPECT_EQ(Extract(dest.Path()), (Raised{"EWriteError", "Stream write error"}));
    }
    ExpectFiles(dest, {State::Complete, State::Prefix, State::Untouched}, "disk full");
    EXPECT_EQ(ReadBytes(dest.File(1)), Member(1).substr(0, 100));

    EXPECT_EQ(Extract(dest.Path()), Success);
    ExpectFiles(dest, {State::Complete, State::Complete, State::Complete}, "space freed");
}

TEST(ExtractSetupFiles, MissingResourceCreatesNothing) {
    Destination dest;

    EXPECT_EQ(Extract(dest.Path()), (Raised{"EResNotFound", "Resource SETUPFILES not found"}));
    ExpectFiles(dest, {State::Untouched, State::Untouched, State::Untouched}, "no resource");
}

// Payloads derived from a valid one by truncation and by changed bytes: each
// extraction ends with success or one of the known failures, and never
// writes anything but the members' bytes after a truncation.
TEST(ExtractSetupFiles, DamagedPayloadsFailCleanly) {
    const std::string members[3] = {MixedBytes(20000, 4), MixedBytes(6000, 5), MixedBytes(3000, 6)};
    const std::string valid = Compress(Record(members[0]) + Record(members[1]) + Record(members[2]));
    TempDir dest;
    FakePayloadResource resource(valid);
    auto extractAfresh = [&](const std::string& payload) {
        for (const char* name : SetupFiles) DeleteFileA((dest / name).c_str());
        resource.Replace(payload);
        return Extract(dest.Path());
    };
    auto knownFailure = [](const Raised& outcome) {
        return outcome == Raised{"EReadError", "Stream read error"} || outcome == Raised{"ECompressionError", "error"} ||
               (outcome.kind == "EReadError" && outcome.message.rfind("Invalid size -", 0) == 0);
    };

    for (std::size_t length = 0; length < valid.size(); length += length < 64 || valid.size() - length < 64 ? 1 : 7) {
        Raised outcome = extractAfresh(valid.substr(0, length));
        ASSERT_TRUE(knownFailure(outcome)) << "cut to " << length << " bytes: " << outcome;
        for (int i = 0; i < 3; ++i) {
            if (!FileExists(dest / SetupFiles[i])) continue;
            std::string content = ReadBytes(dest / SetupFiles[i]);
            ASSERT_EQ(members[i].compare(0, content.size(), content), 0) << "cut to " << length << ": " << SetupFiles[i];
        }
    }

    std::mt19937 random(11);
    for (int trial = 0; trial < 1500; ++trial) {
        std::string payload = valid;
        std::size_t offset = random() % payload.size();
        payload[offset] = static_cast<char>(payload[offset] ^ (1 << random() % 8));
        Raised outcome = extractAfresh(payload);
        if (outcome == Success) {
            for (int i = 0; i < 3; ++i) ASSERT_EQ(ReadBytes(dest / SetupFiles[i]), members[i]) << "byte " << offset;
        } else {
            ASSERT_TRUE(knownFailure(outcome)) << "byte " << offset << " changed: " << outcome;
        }
    }
}
