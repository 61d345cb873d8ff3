#include "Storage.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "Product.h"
#include "vcl/Classes.h"
#include "vcl/SysUtils.h"
#include "vcl/ZLib.h"

using namespace vcl;

const char* const SetupFiles[3] = {MAIN_EXE_NAME, HOOK_DLL_NAME, UNINSTALLER_NAME};
const char* const StagingFiles[3] = {STAGING_PREFIX "0.tmp", STAGING_PREFIX "1.tmp", STAGING_PREFIX "2.tmp"};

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

EFCreateError CannotCreate(const std::string& path) {
    return EFCreateError(Format("Cannot create file %s", path.c_str()));
}

// One member on its way into the destination folder: written whole under its
// staging name beside the member's own, then moved over the member's name in
// one step. A staging file that was not moved (a failure, or a killed earlier
// run) is deleted when the object goes.
class TStagedMember {
public:
    TStagedMember(const std::string& destDir, int index)
        : target_(destDir + "\\" + SetupFiles[index]), staging_(destDir + "\\" + StagingFiles[index]) {}
    ~TStagedMember() {
        file_.reset();
        if (!placed_) DeleteFileW(platform::Wide(staging_).c_str());
    }
    TStagedMember(const TStagedMember&) = delete;
    TStagedMember& operator=(const TStagedMember&) = delete;

    // Creates the staging file, takes the disk space for size bytes, then
    // copies them from the reader.
    void Write(TStream& reader, std::size_t size, std::vector<unsigned char>& buffer) {
        try {
            file_ = std::make_unique<TFileStream>(staging_, fmCreate);
        } catch (const EFCreateError&) {
            throw CannotCreate(target_);
        }
        file_->SetSize(size);
        while (size > 0) {
            std::size_t piece = std::min(size, buffer.size());
            reader.ReadBuffer(buffer.data(), piece);
            file_->WriteBuffer(buffer.data(), piece);
            size -= piece;
        }
    }

    void Flush() { file_->FlushBuffers(); }

    // Raises "Cannot create file" when an existing member cannot be replaced:
    // read-only, in use, or denied.
    void CheckReplaceable() const {
        const platform::Services& os = platform::services();
        const platform::WideText path = platform::Wide(target_);
        const DWORD attributes = os.GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND) return;
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY)) throw CannotCreate(target_);
        HANDLE member = os.CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
        if (member == INVALID_HANDLE_VALUE) throw CannotCreate(target_);
        os.CloseHandle(member);
    }

    // Moves the complete staging file over the member's name.
    void Place() {
        file_.reset();
        if (!platform::services().MoveFileExW(platform::Wide(staging_).c_str(), platform::Wide(target_).c_str(),
                                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            throw CannotCreate(target_);
        placed_ = true;
    }

private:
    std::string target_, staging_;
    std::unique_ptr<TFileStream> file_;
    bool placed_ = false;
};

}  // namespace

std::uint64_t ExtractSetupFiles(const std::string& DestDir) {
    TStagedMember members[3] = {{DestDir, 0}, {DestDir, 1}, {DestDir, 2}};
    // A member in use is told at once, not after the whole payload.
    for (const TStagedMember& member : members) member.CheckReplaceable();
    TResourceStream view("SETUPFILES");
    TDecompressionStream reader(view);
    std::vector<unsigned char> buffer(CopyBufferSize);
    std::uint64_t total = 0;
    for (int i = 0; i < 3; ++i) {
        std::int32_t size = ReadMemberSize(reader);
        if (size < 0) throw EReadError(Format("Invalid size %d of %s", static_cast<int>(size), SetupFiles[i]));
        members[i].Write(reader, static_cast<std::size_t>(size), buffer);
        total += static_cast<std::uint64_t>(size);
    }
    // Whatever follows the third record is not used, but inflating it is the
    // only way to reach and verify the checksum of everything written.
    reader.SkipToEnd();
    // Nothing of an earlier installation is replaced before every new member
    // is complete and on the disk, and every old one can be replaced (checked
    // again: a program may have started in the meantime).
    for (TStagedMember& member : members) member.Flush();
    for (const TStagedMember& member : members) member.CheckReplaceable();
    for (TStagedMember& member : members) member.Place();
    return total;
}
