// Reading zlib-compressed data.
#pragma once

#include <cstddef>
#include <vector>

#include <zlib.h>

#include "Classes.h"

namespace vcl {

// A forward-only, read-only stream that inflates one zlib stream read from a
// source stream, taking the source through a bounded buffer. Creating it
// raises EDecompressionError "error" when the inflater cannot be set up;
// damaged data (a bad header, a preset dictionary, invalid deflate data, a
// checksum mismatch) raises ECompressionError "error" when it is met.
class TDecompressionStream : public TStream {
public:
    explicit TDecompressionStream(TStream& source);
    ~TDecompressionStream() override;

    // Gives the next count inflated bytes; fewer only when the zlib stream has
    // ended or the source has no more bytes. Source bytes after the end of the
    // zlib stream are never inflated.
    std::size_t Read(void* buffer, std::size_t count) override;
    // Read-only: nothing is ever written.
    std::size_t Write(const void*, std::size_t) override { return 0; }

    // Inflates and discards what is left of the zlib stream, so that its
    // checksum is verified; a source that ends before the zlib stream does
    // raises ECompressionError "error".
    void SkipToEnd();

private:
    bool FillInput();
    void Inflate();

    TStream& source_;
    std::vector<Bytef> input_;
    z_stream zstream_{};
    bool ended_ = false;
};

}  // namespace vcl
