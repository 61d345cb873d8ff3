// Packs the installer's payload: the three member files in order, each as its
// length (32-bit little-endian) followed by its bytes, compressed into one
// finished zlib stream (deflate, 32 KiB window, no dictionary, level 9).
//
//   packpayload MAIN_EXE HOOK_DLL UNINSTALLER OUTPUT
//
// On any failure it prints why, exits with 1, and leaves no new output: the
// stream is written to a temporary file beside OUTPUT that replaces OUTPUT
// only once it is complete.
//
// Only regular files are read and replaced. A member that is not one is
// refused without being read (a FIFO would wait for a writer forever). An
// existing OUTPUT that is not a regular file is refused: replacing it would
// turn a device node, a FIFO or a folder into a regular file. A symbolic
// link as OUTPUT is refused too, whatever it points to: it is not known
// whether the user means its target or the link itself, and either guess
// can replace a file the user wanted kept; name the target instead.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::size_t ChunkSize = 256 * 1024;
constexpr std::uint64_t MemberLimit = std::uint64_t(1) << 31;  // lengths are signed 32-bit

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string SystemReason() { return std::strerror(errno); }

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A member opened for reading, with its length.
struct Member {
    std::string path;
    File file;
    std::uint64_t size;
};

[[noreturn]] void MemberFailure(const std::string& path, const std::string& reason) {
    throw Failure("cannot read member " + path + ": " + reason);
}

// Opens a member that is a regular file. The path is checked before it is
// opened, since opening a FIFO waits for a writer and opening a device may act
// on it; the open, which does not block, is checked again in case the path
// was replaced in between. Reads of a regular file ignore O_NONBLOCK.
Member OpenMember(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) MemberFailure(path, SystemReason());
    if (!S_ISREG(info.st_mode)) MemberFailure(path, "not a regular file");
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) MemberFailure(path, SystemReason());
    File file(fdopen(fd, "rb"));
    if (!file) {
        std::string reason = SystemReason();
        close(fd);
        MemberFailure(path, reason);
    }
    if (fstat(fd, &info) != 0) MemberFailure(path, SystemReason());
    if (!S_ISREG(info.st_mode)) MemberFailure(path, "not a regular file");
    std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
    if (size >= MemberLimit)
        throw Failure("member " + path + " is " + std::to_string(size) + " bytes long; a member must be shorter than 2 GiB");
    return {path, std::move(file), size};
}

// Refuses an existing output that the final rename must not replace.
void CheckOutputReplaceable(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return;
        throw Failure("cannot write " + path + ": " + SystemReason());
    }
    if (S_ISLNK(info.st_mode)) throw Failure("cannot write " + path + ": a symbolic link; name the file it points to");
    if (!S_ISREG(info.st_mode)) throw Failure("cannot write " + path + ": not a regular file");
}

// The output under construction: a temporary file beside the final path,
// removed unless Commit renames it into place.
class PendingOutput {
public:
    explicit PendingOutput(std::string path) : path_(std::move(path)), temp_(path_ + ".XXXXXX") {
        CheckOutputReplaceable(path_);
        int fd = mkstemp(&temp_[0]);
        if (fd < 0) throw Failure("cannot write " + path_ + ": " + SystemReason());
        // The finished file gets the usual permissions, not mkstemp's private ones.
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
        file_.reset(fdopen(fd, "wb"));
        if (!file_) {
            close(fd);
            Discard();
            throw Failure("cannot write " + path_ + ": " + SystemReason());
        }
    }
    ~PendingOutput() {
        if (!committed_) Discard();
    }
    void Write(const unsigned char* bytes, std::size_t count) {
        if (std::fwrite(bytes, 1, count, file_.get()) != count) Fail();
    }
    void Commit() {
        if (std::fclose(file_.release()) != 0) Fail();
        if (std::rename(temp_.c_str(), path_.c_str()) != 0) Fail();
        committed_ = true;
    }

private:
    [[noreturn]] void Fail() { throw Failure("cannot write " + path_ + ": " + SystemReason()); }
    void Discard() {
        file_.reset();
        std::remove(temp_.c_str());
    }

    std::string path_;
    std::string temp_;
    File file_;
    bool committed_ = false;
};

// Deflates everything given to it into one zlib stream written to the output.
class Compressor {
public:
    explicit Compressor(PendingOutput& output) : output_(output), buffer_(ChunkSize) {
        if (deflateInit2(&stream_, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw Failure("cannot set up zlib");
    }
    ~Compressor() { deflateEnd(&stream_); }
    void Add(const unsigned char* bytes, std::size_t count) { Run(bytes, count, Z_NO_FLUSH); }
    void Finish() { Run(nullptr, 0, Z_FINISH); }

private:
    void Run(const unsigned char* bytes, std::size_t count, int flush) {
        stream_.next_in = const_cast<unsigned char*>(bytes);
        stream_.avail_in = static_cast<uInt>(count);
        int result;
        do {
            stream_.next_out = buffer_.data();
            stream_.avail_out = static_cast<uInt>(buffer_.size());
            result = deflate(&stream_, flush);
            if (result == Z_STREAM_ERROR) throw Failure("zlib failed while compressing");
            output_.Write(buffer_.data(), buffer_.size() - stream_.avail_out);
        } while (stream_.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    }

    PendingOutput& output_;
    std::vector<unsigned char> buffer_;
    z_stream stream_{};
};

void AddMember(Compressor& compressor, Member& member) {
    unsigned char length[4];
    for (int i = 0; i < 4; ++i) length[i] = static_cast<unsigned char>(member.size >> (8 * i));
    compressor.Add(length, sizeof length);
    std::vector<unsigned char> chunk(ChunkSize);
    std::uint64_t total = 0;
    std::size_t got;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), member.file.get())) > 0) {
        total += got;
        if (total > member.size) break;
        compressor.Add(chunk.data(), got);
    }
    if (std::ferror(member.file.get())) throw Failure("cannot read member " + member.path + ": " + SystemReason());
    if (total != member.size) throw Failure("member " + member.path + " changed while it was read");
}

void Pack(char** memberPaths, const std::string& outputPath) {
    std::vector<Member> members;
    for (int i = 0; i < 3; ++i) members.push_back(OpenMember(memberPaths[i]));
    PendingOutput output(outputPath);
    Compressor compressor(output);
    for (Member& member : members) AddMember(compressor, member);
    compressor.Finish();
    output.Commit();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: packpayload MAIN_EXE HOOK_DLL UNINSTALLER OUTPUT\n"
                             "Packs the three member files, in this order, into one zlib stream.\n");
        return 1;
    }
    try {
        Pack(argv + 1, argv[4]);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "packpayload: %s\n", failure.what());
        return 1;
    }
    return 0;
}
