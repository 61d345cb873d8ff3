// Payloads made by the tests: records, zlib streams built with the test's own
// compressor, and a stand-in for the program's SETUPFILES resource.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace testing_support {

// One record: Size (32-bit little-endian) and the data.
std::string Record(const std::string& data);
// A record whose Size says something else than the data that follows.
std::string Record(std::int32_t size, const std::string& data);

// Deterministic bytes shaped like a program: text, random bytes, zero runs.
std::string MixedBytes(std::size_t size, unsigned seed);

// A zlib stream of the parts at a level (9 unless given), fully flushed after
// each part, so that every part starts a new block; Boundary(i) gives where
// part i ends in the stream, so that a test can damage it at a known place.
class ZlibStream {
public:
    explicit ZlibStream(const std::vector<std::string>& parts, int level = 9);
    const std::string& Bytes() const { return bytes_; }
    std::size_t Boundary(std::size_t part) const { return boundaries_.at(part); }

private:
    std::string bytes_;
    std::vector<std::size_t> boundaries_;
};

std::string Compress(const std::string& raw);

// Serves the given bytes as the program's RT_RCDATA resource "SETUPFILES"
// through the resource services, for its lifetime; other resources stay.
class FakePayloadResource {
public:
    explicit FakePayloadResource(std::string bytes);
    ~FakePayloadResource();
    FakePayloadResource(const FakePayloadResource&) = delete;
    FakePayloadResource& operator=(const FakePayloadResource&) = delete;
    void Replace(std::string bytes);

private:
    platform::ScopedOverride<decltype(&::FindResourceW)> find_;
    platform::ScopedOverride<decltype(&::LoadResource)> load_;
    platform::ScopedOverride<decltype(&::LockResource)> lock_;
    platform::ScopedOverride<decltype(&::SizeofResource)> size_;
};

}  // namespace testing_support
