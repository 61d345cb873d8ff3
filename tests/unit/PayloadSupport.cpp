/*
 * Makes payload bytes and zlib streams for tests and serves a byte string as the SETUPFILES
 * resource. The four fake resource functions know that resource by one made-up handle and pass
 * other requests to the real Win32 calls. The bytes lie in one static string that
 * FakePayloadResource sets and clears, so a second object alive at the same time would replace the
 * first one's bytes.
 */
#include "PayloadSupport.h"

#include <zlib.h>

#include <random>
#include <stdexcept>

namespace testing_support {

namespace {

std::string& FakeBytes() {
    static std::string bytes;
    return bytes;
}

// Any distinct non-null value serves as the fake resource's handles.
char fakeResource;
HRSRC FakeInfo() { return reinterpret_cast<HRSRC>(&fakeResource); }
HGLOBAL FakeHandle() { return reinterpret_cast<HGLOBAL>(&fakeResource); }

HRSRC WINAPI FindFake(HMODULE module, LPCWSTR name, LPCWSTR type) {
    // A resource name may be an integer id instead of a pointer, so that is ruled out before the
    // text is compared.
    if (!IS_INTRESOURCE(name) && lstrcmpiW(name, L"SETUPFILES") == 0 && type == RT_RCDATA)
        return FakeInfo();
    return ::FindResourceW(module, name, type);
}

HGLOBAL WINAPI LoadFake(HMODULE module, HRSRC info) {
    return info == FakeInfo() ? FakeHandle() : ::LoadResource(module, info);
}

LPVOID WINAPI LockFake(HGLOBAL handle) {
    return handle == FakeHandle() ? &FakeBytes()[0] : ::LockResource(handle);
}

DWORD WINAPI SizeofFake(HMODULE module, HRSRC info) {
    return info == FakeInfo() ? static_cast<DWORD>(FakeBytes().size()) : ::SizeofResource(module, info);
}

}  // namespace

std::string Record(const std::string& data) { return Record(static_cast<std::int32_t>(data.size()), data); }

std::string Record(std::int32_t size, const std::string& data) {
    std::string bytes(4, '\0');
    // Shifting the unsigned value keeps negative sizes well defined: 258 gives 02 01 00 00 and -2
    // gives FE FF FF FF.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(static_cast<std::uint32_t>(size) >> (8 * i));
    return bytes + data;
}

std::string MixedBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes;
    while (bytes.size() < size) {
        switch (random() % 3) {
        case 0:
            for (int i = random() % 20; i < 40; ++i) bytes += "PE text section entry " + std::to_string(random() % 50);
            break;
        case 1:
            for (int i = random() % 500; i < 1000; ++i) bytes += static_cast<char>(random());
            break;
        default:
            bytes.append(random() % 2000, '\0');
        }
    }
    // The last piece usually runs past the size asked for; the excess is cut here.
    bytes.resize(size);
    return bytes;
}

ZlibStream::ZlibStream(const std::vector<std::string>& parts, int level) {
    z_stream z{};
    if (deflateInit(&z, level) != Z_OK) throw std::runtime_error("deflateInit failed");
    for (std::size_t i = 0; i < parts.size(); ++i) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(parts[i].data()));
        z.avail_in = static_cast<uInt>(parts[i].size());
        // A full flush ends the part on a byte boundary and forgets earlier data, so later parts
        // never refer back to it; the last part ends the stream with its checksum.
        int flush = i + 1 == parts.size() ? Z_FINISH : Z_FULL_FLUSH;
        int result;
        // A chunk filled to the end may mean that more output is waiting, so deflate runs again
        // until it leaves room or, for the last part, reports the end.
        do {
            char chunk[16384];
            z.next_out = reinterpret_cast<Bytef*>(chunk);
            z.avail_out = sizeof chunk;
            result = deflate(&z, flush);
            bytes_.append(chunk, sizeof chunk - z.avail_out);
        } while (z.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
        boundaries_.push_back(bytes_.size());
    }
    deflateEnd(&z);
}

std::string Compress(const std::string& raw) { return ZlibStream({raw}).Bytes(); }

FakePayloadResource::FakePayloadResource(std::string bytes)
    : find_(&platform::Services::FindResourceW, FindFake),
      load_(&platform::Services::LoadResource, LoadFake),
      lock_(&platform::Services::LockResource, LockFake),
      size_(&platform::Services::SizeofResource, SizeofFake) {
    Replace(std::move(bytes));
}

FakePayloadResource::~FakePayloadResource() { FakeBytes().clear(); }

void FakePayloadResource::Replace(std::string bytes) { FakeBytes() = std::move(bytes); }

}  // namespace testing_support
