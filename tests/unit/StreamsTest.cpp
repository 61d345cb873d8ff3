// The class library's streams: files created for writing, resources read in
// place, and the inflating reader.
#include <gtest/gtest.h>

#include <algorithm>

#include "PayloadSupport.h"
#include "TestSupport.h"
#include "vcl/Classes.h"
#include "vcl/SysUtils.h"
#include "vcl/ZLib.h"

using namespace testing_support;
using namespace vcl;

namespace {

// A source stream over bytes in memory that notes the largest read asked of it.
class TBytesStream : public TStream {
public:
    explicit TBytesStream(std::string bytes) : bytes_(std::move(bytes)) {}
    std::size_t Read(void* buffer, std::size_t count) override {
        // The request is recorded before it is cut to what is left, so an oversized request shows
        // even near the end of the bytes.
        largestRead = std::max(largestRead, count);
        // position_ never passes bytes_.size(), so the subtraction cannot wrap. At the end taken
        // is 0, which is how a reader learns that the source is exhausted.
        std::size_t taken = std::min(count, bytes_.size() - position_);
        bytes_.copy(static_cast<char*>(buffer), taken, position_);
        position_ += taken;
        return taken;
    }
    std::size_t Write(const void*, std::size_t) override { return 0; }
    std::size_t largestRead = 0;

private:
    std::string bytes_;
    std::size_t position_ = 0;
};

}  // namespace

TEST(TFileStream, CutsAnExistingFileAndSharesItWithNobodyWhileOpen) {
    TempDir temp;
    const std::string path = temp / "member.bin";
    // Longer than the three bytes written below, so any old content left in place would show in
    // the final comparison.
    WriteBytes(path, "a longer content written before");
    {
        TFileStream file(path, fmCreate);
        // This open grants every share mode itself, so a sharing violation can only come from what
        // the first handle refuses to share.
        HANDLE other = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(other, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        file.WriteBuffer("new", 3);
    }
    // Must stay outside the block: the stream's destructor has to release the file before it can
    // be opened again.
    EXPECT_EQ(ReadBytes(path), "new");
}

// (A read-only file is no case here: Wine maps it to the Unix file mode,
// which does not stop the root user that the tests run as.)
TEST(TFileStream, RefusalNamesTheFile) {
    TempDir temp;
    // Two ways to fail: a parent directory that does not exist, and a path that is itself a
    // directory.
    for (const std::string& path : {temp / "missing\\member.bin", temp.Path()}) {
        EXPECT_EQ(RaisedBy([&] { TFileStream file(path, fmCreate); }),
                  (Raised{"EFCreateError", "Cannot create file " + path}));
    }
}

TEST(TResourceStream, ReadsTheResourceInOrderThenWhatIsLeft) {
    const std::string form = ReadBytes(SETUPWND_FORM);
    TResourceStream stream("TSETUPWND");
    ASSERT_EQ(stream.Size(), form.size());
    // rest has room for the whole resource, 10 bytes more than remain after the first read, so the
    // second read has to return a short count.
    std::string first(10, '\0'), rest(form.size(), '\0');

    EXPECT_EQ(stream.Read(&first[0], first.size()), 10u);
    EXPECT_EQ(stream.Read(&rest[0], rest.size()), form.size() - 10);
    EXPECT_EQ(first + rest.substr(0, form.size() - 10), form);
    // At the end of the data, ReadBuffer raises where Read would only return fewer bytes.
    EXPECT_EQ(RaisedBy([&] { stream.ReadBuffer(&first[0], 1); }), (Raised{"EReadError", "Stream read error"}));
}

TEST(TResourceStream, MissingResourceIsNamed) {
    EXPECT_EQ(RaisedBy([] { TResourceStream stream("NOSUCHDATA"); }),
              (Raised{"EResNotFound", "Resource NOSUCHDATA not found"}));
}

TEST(TDecompressionStream, InflatesInAnyPiecesThroughABoundedBufferAndStopsAtTheEnd) {
    const std::string data = MixedBytes(3 * 1024 * 1024, 9);
    TBytesStream source(Compress(data) + "bytes after the zlib stream");
    TDecompressionStream reader(source);
    std::string inflated;
    // The first four pieces total 1,065,544 of the 3,145,728 bytes. The last asks for 5,000,000
    // with 2,080,184 left, so it comes back short and also shows whether a huge request is passed
    // on to the source.
    for (std::size_t piece : {1u, 7u, 65536u, 1000000u, 5000000u}) {
        std::string buffer(piece, '\0');
        std::size_t got = reader.Read(&buffer[0], piece);
        inflated += buffer.substr(0, got);
        if (got < piece) break;
    }
    // The source still holds trailing bytes here, yet the reader must report the end.
    char more;
    EXPECT_EQ(reader.Read(&more, 1), 0u);
    EXPECT_EQ(inflated, data);
    EXPECT_LE(source.largestRead, 1024u * 1024u) << "the source is read through a bounded buffer";
}

TEST(TDecompressionStream, SkipToEndVerifiesTheChecksum) {
    const std::string valid = Compress(MixedBytes(100000, 10));
    std::string mismatch = valid;
    // A zlib stream ends with its checksum, so flipping a bit in the last byte leaves the
    // compressed data itself intact.
    mismatch.back() ^= 1;
    const Raised damaged{"ECompressionError", "error"};
    const struct {
        const char* why;
        std::string stream;
        Raised raised;
    } cases[] = {
        {"valid", valid, Raised{}},
        {"valid, with bytes after its end", valid + "more", Raised{}},
        {"checksum mismatch", mismatch, damaged},
        {"cut within the checksum", valid.substr(0, valid.size() - 1), damaged},
        {"cut within the data", valid.substr(0, valid.size() / 2), damaged},
    };
    for (const auto& c : cases) {
        TBytesStream source(c.stream);
        TDecompressionStream reader(source);
        char first[10];
        // Reads 10 of 100,000 bytes outside RaisedBy: even the damaged streams must deliver their
        // start, and the error has to come from SkipToEnd.
        reader.ReadBuffer(first, sizeof first);
        EXPECT_EQ(RaisedBy([&] { reader.SkipToEnd(); }), c.raised) << c.why;
    }
}

TEST(TDecompressionStream, DamagedDataIsACompressionErrorWhenRead) {
    TBytesStream source("this is not a zlib stream");
    // Construction is outside RaisedBy, so it must succeed on bad data. The first byte, 't'
    // (0x74), has 4 in its low four bits where a zlib header needs 8 for deflate, so the first
    // Read fails.
    TDecompressionStream reader(source);
    char buffer[4];
    EXPECT_EQ(RaisedBy([&] { reader.Read(buffer, sizeof buffer); }), (Raised{"ECompressionError", "error"}));
}
