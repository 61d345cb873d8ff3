#include "Storage.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Product.h"
#include "vcl/Classes.h"
#include "vcl/SysUtils.h"
#include "vcl/ZLib.h"

using namespace vcl;

const char* const SetupFiles[3] = {MAIN_EXE_NAME, HOOK_DLL_NAME, UNINSTALLER_NAME};

namespace {

// Each member goes to its file through this one buffer, whatever its size.
constexpr std::size_t CopyBufferSize = 256 * 1024;

// A record's Size: a signed 32-bit little-endian integer.
std::int32_t ReadMemberSize(TStream& reader) {
    unsigned char bytes[4];
    reader.ReadBuffer(bytes, sizeof bytes);
    std::uint32_t value = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t(bytes[3]) << 24;
    return static_cast<std::int32_t>(value);
}

void CopyMember(TStream& reader, const std::string& path, std::size_t size,
                std::vector<unsigned char>& buffer) {
    TFileStream file(path, fmCreate);
    while (size > 0) {
        std::size_t piece = std::min(size, buffer.size());
        reader.ReadBuffer(buffer.data(), piece);
        file.WriteBuffer(buffer.data(), piece);
        size -= piece;
    }
}

}  // namespace

void ExtractSetupFiles(const std::string& DestDir) {
    TResourceStream view("SETUPFILES");
    TDecompressionStream reader(view);
    std::vector<unsigned char> buffer(CopyBufferSize);
    for (const char* name : SetupFiles) {
        std::int32_t size = ReadMemberSize(reader);
        if (size < 0) throw EReadError(Format("Invalid size %d of %s", static_cast<int>(size), name));
        CopyMember(reader, DestDir + "\\" + name, static_cast<std::size_t>(size), buffer);
    }
    // Whatever follows the third record is not used, but inflating it is the
    // only way to reach and verify the checksum of everything written.
    reader.SkipToEnd();
}
