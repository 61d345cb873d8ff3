#include "LinkFile.h"

#include <windows.h>

#include <stdexcept>

#include "platform/Unicode.h"

namespace testing_support {

namespace {

constexpr std::uint32_t HeaderSize = 0x4C;
constexpr size_t FlagsOffset = 0x14;
constexpr size_t ShowCommandOffset = 0x3C;

// The header's class id {00021401-0000-0000-C000-000000000046}, as stored.
const unsigned char LinkClassId[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                        0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

constexpr std::uint32_t VolumeIdAndLocalBasePath = 1u << 0;

// Little-endian reads that fail on a file cut short.
class Reader {
public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}

    std::uint32_t U16(size_t at) const { return Byte(at) | Byte(at + 1) << 8; }
    std::uint32_t U32(size_t at) const { return U16(at) | U16(at + 2) << 16; }

    // A NUL-terminated 8-bit string starting at `at`.
    std::string CString(size_t at) const {
        size_t end = bytes_.find('\0', at);
        if (at > bytes_.size() || end == std::string::npos) throw std::runtime_error("unterminated string");
        return bytes_.substr(at, end - at);
    }

    std::string Bytes(size_t at, size_t count) const {
        if (at + count > bytes_.size()) throw std::runtime_error("link file cut short");
        return bytes_.substr(at, count);
    }

    size_t Size() const { return bytes_.size(); }

private:
    std::uint32_t Byte(size_t at) const {
        if (at >= bytes_.size()) throw std::runtime_error("link file cut short");
        return static_cast<unsigned char>(bytes_[at]);
    }

    const std::string& bytes_;
};

// A zero-terminated UTF-16 string at `at`, as UTF-8.
std::string WideCString(const Reader& in, size_t at) {
    std::wstring wide;
    for (; in.U16(at) != 0; at += 2) wide += static_cast<wchar_t>(in.U16(at));
    return platform::Utf8(wide.c_str(), wide.size());
}

// The target's local path from the link information at `at`; moves `at`
// past it. A header of 0x24 bytes or more adds the path in UTF-16, which is
// taken then; the older fields hold it in the system's code page.
std::optional<std::string> ReadLinkInfo(const Reader& in, size_t& at) {
    const size_t start = at;
    const std::uint32_t size = in.U32(start);
    at += size;
    if (!(in.U32(start + 8) & VolumeIdAndLocalBasePath)) return std::nullopt;
    if (in.U32(start + 4) >= 0x24)
        return WideCString(in, start + in.U32(start + 28)) + WideCString(in, start + in.U32(start + 32));
    return in.CString(start + in.U32(start + 16)) + in.CString(start + in.U32(start + 24));
}

// A counted string (a 16-bit character count, then the characters) at `at`;
// moves `at` past it. Some writers count a terminating NUL as well, which is
// not part of the text.
std::string ReadCountedString(const Reader& in, size_t& at, bool unicode) {
    const size_t count = in.U16(at);
    at += 2;
    std::string text;
    if (unicode) {
        std::wstring wide;
        for (size_t i = 0; i < count; ++i, at += 2) wide += static_cast<wchar_t>(in.U16(at));
        text = platform::Utf8(wide.c_str(), wide.size());
    } else {
        text = in.Bytes(at, count);
        at += count;
    }
    if (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

}  // namespace

LinkFile ParseLinkFile(const std::string& bytes) {
    Reader in(bytes);
    const std::string classId(std::begin(LinkClassId), std::end(LinkClassId));
    if (in.U32(0) != HeaderSize || in.Bytes(4, 16) != classId)
        throw std::runtime_error("not a shell link");
    LinkFile link;
    link.flags = in.U32(FlagsOffset);
    link.showCommand = in.U32(ShowCommandOffset);

    size_t at = HeaderSize;
    if (link.flags & HasTargetIdList) at += 2 + in.U16(at);
    if (link.flags & HasLinkInfo) link.localPath = ReadLinkInfo(in, at);

    const bool unicode = link.flags & IsUnicode;
    const struct {
        std::uint32_t flag;
        std::optional<std::string> LinkFile::*field;
    } strings[] = {
        {HasName, &LinkFile::description},
        {HasRelativePath, &LinkFile::relativePath},
        {HasWorkingDir, &LinkFile::workingDirectory},
        {HasArguments, &LinkFile::arguments},
        {HasIconLocation, &LinkFile::iconLocation},
    };
    for (const auto& s : strings)
        if (link.flags & s.flag) link.*s.field = ReadCountedString(in, at, unicode);
    if (at > in.Size()) throw std::runtime_error("link file cut short");
    return link;
}

}  // namespace testing_support
