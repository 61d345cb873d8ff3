#include "ZLib.h"

#include <algorithm>

#include "SysUtils.h"

namespace vcl {

namespace {

constexpr std::size_t InputBufferSize = 64 * 1024;
// zlib counts in 32-bit units: larger requests are served in steps.
constexpr std::size_t MaxStep = 1u << 30;

}  // namespace

TDecompressionStream::TDecompressionStream(TStream& source)
    : source_(source), input_(InputBufferSize) {
    if (inflateInit(&zstream_) != Z_OK) throw EDecompressionError("error");
}

TDecompressionStream::~TDecompressionStream() { inflateEnd(&zstream_); }

std::size_t TDecompressionStream::Read(void* buffer, std::size_t count) {
    Bytef* out = static_cast<Bytef*>(buffer);
    std::size_t done = 0;
    while (done < count && !ended_) {
        if (zstream_.avail_in == 0 && !FillInput()) break;
        zstream_.next_out = out + done;
        zstream_.avail_out = static_cast<uInt>(std::min(count - done, MaxStep));
        uInt offered = zstream_.avail_out;
        Inflate();
        done += offered - zstream_.avail_out;
    }
    return done;
}

void TDecompressionStream::SkipToEnd() {
    Bytef scratch[16 * 1024];
    while (Read(scratch, sizeof scratch) == sizeof scratch) {
    }
    if (!ended_) throw ECompressionError("error");
}

bool TDecompressionStream::FillInput() {
    std::size_t got = source_.Read(input_.data(), input_.size());
    zstream_.next_in = input_.data();
    zstream_.avail_in = static_cast<uInt>(got);
    return got != 0;
}

// One inflate step with input and output room both available; it always makes
// progress, so anything but Z_OK or the stream's end is damaged data.
void TDecompressionStream::Inflate() {
    int result = inflate(&zstream_, Z_NO_FLUSH);
    if (result == Z_STREAM_END)
        ended_ = true;
    else if (result != Z_OK)
        throw ECompressionError("error");
}

}  // namespace vcl
