// The same extraction natively, as the yardstick for the installer's under
// Wine: the payload stream (a file, mapped) is inflated with the machine's
// zlib through the same buffer sizes into the same three files, and the bytes
// written and seconds taken are printed:  native_extract STREAM DEST_DIR
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Inflates one zlib stream into the member files and times it. main maps the stream and hands it
// to Extract, which pulls everything through a single Inflater: for each member a four-byte
// length, then that many bytes. The members share one stream without separators, so they must be
// read in this order and to their exact lengths. Failures inside Extract surface as exceptions
// that main turns into exit code 1.
const char* const Members[3] = {"Orvantis.exe", "OrvanHook.dll", "Uninstall.exe"};
constexpr std::size_t InputBufferSize = 64 * 1024;
constexpr std::size_t CopyBufferSize = 256 * 1024;

class Inflater {
public:
    // Keeps only a pointer to the data, which must outlive the reader. The zeroed z_ gives zlib
    // its default allocators and an empty input, so the first read refills.
    Inflater(const unsigned char* data, std::size_t size) : data_(data), size_(size), input_(InputBufferSize) {
        if (inflateInit(&z_) != Z_OK) throw std::runtime_error("inflateInit");
    }
    ~Inflater() { inflateEnd(&z_); }
    // Loops until count bytes are out, keeping unused input for the next call. The stream's end is
    // accepted only when it coincides with the last byte asked for.
    void ReadExactly(unsigned char* out, std::size_t count) {
        z_.next_out = out;
        z_.avail_out = static_cast<uInt>(count);
        while (z_.avail_out > 0) {
            if (z_.avail_in == 0) Refill();
            int result = inflate(&z_, Z_NO_FLUSH);
            if (result == Z_STREAM_END && z_.avail_out > 0) throw std::runtime_error("stream ends early");
            if (result != Z_OK && result != Z_STREAM_END) throw std::runtime_error("damaged stream");
        }
    }

private:
    // Call only once avail_in is 0, since the copy overwrites input_. A 100000-byte stream arrives
    // as 65536 and then 34464 bytes; a further call throws.
    void Refill() {
        std::size_t taken = std::min(InputBufferSize, size_ - position_);
        if (taken == 0) throw std::runtime_error("stream cut short");
        std::memcpy(input_.data(), data_ + position_, taken);
        position_ += taken;
        z_.next_in = input_.data();
        z_.avail_in = static_cast<uInt>(taken);
    }

    const unsigned char* data_;
    std::size_t size_, position_ = 0;
    std::vector<unsigned char> input_;
    z_stream z_{};
};

std::uint64_t Extract(const unsigned char* stream, std::size_t size, const std::string& destDir) {
    Inflater reader(stream, size);
    std::vector<unsigned char> buffer(CopyBufferSize);
    std::uint64_t total = 0;
    for (const char* name : Members) {
        unsigned char bytes[4];
        reader.ReadExactly(bytes, 4);
        // Little-endian: 00 02 00 00 gives 512. The top byte is widened to unsigned before its
        // shift, which could otherwise reach int's sign bit.
        std::uint32_t left = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t(bytes[3]) << 24;
        int fd = open((destDir + "/" + name).c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) throw std::runtime_error("cannot create " + destDir + "/" + name);
        total += left;
        while (left > 0) {
            // A member of 600000 bytes goes out as 262144, 262144 and 75712; an empty one skips
            // the loop and leaves an empty file.
            std::size_t piece = std::min<std::size_t>(left, buffer.size());
            reader.ReadExactly(buffer.data(), piece);
            if (write(fd, buffer.data(), piece) != static_cast<ssize_t>(piece)) throw std::runtime_error("short write");
            left -= static_cast<std::uint32_t>(piece);
        }
        close(fd);
    }
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: native_extract STREAM DEST_DIR\n");
        return 2;
    }
    int fd = open(argv[1], O_RDONLY);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    std::size_t size = static_cast<std::size_t>(info.st_size);
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) {
        std::perror("mmap");
        return 1;
    }
    // Opening and mapping are outside the measured time, but pages of the mapping first touched
    // during Extract are loaded within it.
    auto start = std::chrono::steady_clock::now();
    std::uint64_t bytes;
    try {
        bytes = Extract(static_cast<const unsigned char*>(mapped), size, argv[2]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "native extraction failed: %s\n", error.what());
        return 1;
    }
    std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("%llu %.6f\n", static_cast<unsigned long long>(bytes), seconds.count());
    return 0;
}
