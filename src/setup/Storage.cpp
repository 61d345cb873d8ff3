#include "Storage.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "Product.h"
#include "SetupUtils.h"
#include "platform/CheckedFiles.h"
#include "platform/Folders.h"
#include "vcl/Classes.h"
#include "vcl/SysUtils.h"
#include "vcl/ZLib.h"

using namespace vcl;

const char* const SetupFiles[3] = {MAIN_EXE_NAME, HOOK_DLL_NAME, UNINSTALLER_NAME};
const char* const StagingFiles[3] = {STAGING_NAME(0), STAGING_NAME(1), STAGING_NAME(2)};
const char* const BackupFiles[3] = {BACKUP_NAME(0), BACKUP_NAME(1), BACKUP_NAME(2)};

namespace {

// Each member goes to its file through this one buffer, whatever its size.
constexpr std::size_t CopyBufferSize = 256 * 1024;

// How long the extraction waits, in all, for files that another program holds
// for a moment (a virus scanner or an indexer reads each new file as soon as
// it is closed, the shell a shortcut's target for its icon): for deleting a
// killed run's backups before the extraction starts, for the members' check
// before the payload is read, for the members' check again and their moves,
// for putting members back, and for deleting the staging and backup files at
// the end. Each has a time of its own, so that one spent does not leave the
// next a single try; together under two seconds.
constexpr DWORD ClearingPatience = 200;
constexpr DWORD CheckingPatience = 300;
constexpr DWORD PlacingPatience = 800;
constexpr DWORD RestoringPatience = 300;
constexpr DWORD CleaningPatience = 300;
// For removing an earlier installation's files when the product moves.
constexpr DWORD RemovingPatience = 500;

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

// Raises "Cannot create file" for a member that could not be opened to be
// replaced: as EFileInUse when another program's handle is in the way.
[[noreturn]] void ThrowRefusedMember(const std::string& path) {
    const DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
        throw EFileInUse(Format("Cannot create file %s", path.c_str()));
    throw CannotCreate(path);
}

// One member on its way into the destination folder: written whole under its
// staging name beside the member's own, then moved over the member's name in
// one step, the member's old file kept under its backup name until every
// member is placed, so that it can be put back. Each file is acted on only
// once checked to be the plain file of the folder that its name says
// (platform/CheckedFiles.h): a name planted as a link, or as a second name of
// another file, is left untouched and the member refused.
class TStagedMember {
public:
    TStagedMember(const std::string& destDir, int index)
        : target_(destDir + "\\" + SetupFiles[index]),
          folder_(platform::Wide(destDir)),
          memberName_(platform::Wide(SetupFiles[index])),
          stagingName_(platform::Wide(StagingFiles[index])),
          backupName_(platform::Wide(BackupFiles[index])),
          targetPath_(platform::Wide(target_)),
          backupPath_(platform::Wide(destDir + "\\" + BackupFiles[index])) {}
    TStagedMember(const TStagedMember&) = delete;
    TStagedMember& operator=(const TStagedMember&) = delete;

    const std::string& Target() const { return target_; }

    // Deletes the staging file and the backup that a killed earlier run left
    // (the backup may still be the member's second name). A name that is
    // there but fails the check raises "Cannot create file".
    void DeleteLeftovers(platform::Patience& patience) const {
        const auto deleted = [&](const platform::WideText& name, const wchar_t* secondName) {
            return patience.Retry([&] { return platform::DeleteCheckedFile(folder_, name.c_str(), secondName); });
        };
        if (!deleted(stagingName_, nullptr) && GetLastError() == platform::NotTheCheckedFile) throw CannotCreate(target_);
        if (!deleted(backupName_, memberName_.c_str()) && GetLastError() == platform::NotTheCheckedFile)
            throw CannotCreate(target_);
    }

    // Creates the staging file as a new file, takes the disk space for size
    // bytes, then copies them from the reader.
    void Write(TStream& reader, std::size_t size, std::vector<unsigned char>& buffer) {
        staging_ = platform::CreateCheckedFile(folder_, stagingName_.c_str(),
                                               GENERIC_READ | GENERIC_WRITE | DELETE, 0);
        if (!staging_.Valid()) throw CannotCreate(target_);
        file_ = std::make_unique<TFileStream>(staging_.Get());
        file_->SetSize(size);
        while (size > 0) {
            std::size_t piece = std::min(size, buffer.size());
            reader.ReadBuffer(buffer.data(), piece);
            file_->WriteBuffer(buffer.data(), piece);
            size -= piece;
        }
    }

    // Writes the staging file through to the disk and closes it.
    void Close() {
        file_->FlushBuffers();
        file_.reset();
        staging_ = platform::KernelHandle();
    }

    // Raises "Cannot create file" when an existing member cannot be replaced:
    // read-only, not the plain file of the folder, or in use or denied beyond
    // the patience's time.
    void CheckReplaceable(platform::Patience& patience) const {
        const DWORD attributes = platform::services().GetFileAttributesW(targetPath_.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND) return;
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY)) throw CannotCreate(target_);
        const bool openable = patience.Retry([this] {
            return platform::OpenCheckedFile(folder_, memberName_.c_str(), GENERIC_WRITE | DELETE, 0).Valid();
        });
        if (!openable) ThrowRefusedMember(target_);
    }

    // Keeps the existing member under the backup name: as a second name of
    // the same file, which copies nothing and leaves the member's name as it
    // is; where the volume has no such names (FAT), as a copy.
    void KeepOldFile() {
        const platform::Services& os = platform::services();
        const wchar_t *member = targetPath_.c_str(), *backup = backupPath_.c_str();
        // A member that is not there (a first install) has nothing to keep.
        kept_ = os.CreateHardLinkW(backup, member, nullptr) ||
                (GetLastError() != ERROR_FILE_NOT_FOUND && os.CopyFileW(member, backup, TRUE));
        if (!kept_ && GetLastError() != ERROR_FILE_NOT_FOUND) throw CannotCreate(target_);
    }

    // Moves the complete staging file over the member's name, checked again
    // and moved by the handle the check opened; false when refused for good.
    bool Place(platform::Patience& patience) {
        placed_ = patience.Retry([this] { return MoveOver(stagingName_, nullptr); });
        return placed_;
    }

    // Puts the member back as it was before it was placed: its old file, or
    // no file where there was none. When that is refused for good, the
    // member's name keeps the new file.
    void PutBack(platform::Patience& patience) {
        if (!kept_) {
            patience.Retry([this] { return platform::DeleteCheckedFile(folder_, memberName_.c_str()); });
        } else if (patience.Retry([this] { return MoveOver(backupName_, memberName_.c_str()); })) {
            kept_ = false;
        }
    }

    // Closes the staging file and deletes it unless it was placed, and the
    // backup.
    void Clean(platform::Patience& patience) {
        file_.reset();
        staging_ = platform::KernelHandle();
        if (!placed_)
            patience.Retry([this] { return platform::DeleteCheckedFile(folder_, stagingName_.c_str()); });
        if (kept_)
            patience.Retry([this] {
                return platform::DeleteCheckedFile(folder_, backupName_.c_str(), memberName_.c_str());
            });
    }

private:
    // Moves the file of the folder named from (a second name secondName
    // admitted) over the member's name, by the handle that checked it; a
    // reader that shares it for deleting does not hold the move up.
    bool MoveOver(const platform::WideText& from, const wchar_t* secondName) const {
        const platform::KernelHandle file = platform::OpenCheckedFile(
            folder_, from.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, secondName);
        return file.Valid() && platform::MoveOpenFile(file.Get(), folder_, memberName_.c_str());
    }

    std::string target_;
    platform::CheckedFolder folder_;
    platform::WideText memberName_, stagingName_, backupName_, targetPath_, backupPath_;
    platform::KernelHandle staging_;
    std::unique_ptr<TFileStream> file_;
    bool kept_ = false, placed_ = false;
};

// The three members on their way in. The staging files and backups of a
// killed earlier run are deleted first; the staging files not placed and the
// backups are deleted when the object goes, whichever way the extraction ends.
class TStagedMembers {
public:
    explicit TStagedMembers(const std::string& destDir) : members_{{destDir, 0}, {destDir, 1}, {destDir, 2}} {
        platform::Patience clearing(ClearingPatience);
        for (const TStagedMember& member : members_) member.DeleteLeftovers(clearing);
    }
    ~TStagedMembers() {
        for (TStagedMember& member : members_) member.Clean(cleaning_);
    }
    TStagedMembers(const TStagedMembers&) = delete;
    TStagedMembers& operator=(const TStagedMembers&) = delete;

    TStagedMember& operator[](int index) { return members_[index]; }

    void CheckReplaceable(platform::Patience& patience) const {
        for (const TStagedMember& member : members_) member.CheckReplaceable(patience);
    }

    // Replaces the members by the complete staging files, all or none: when a
    // move is refused for good, the members moved before it are put back and
    // the failure is raised.
    void Replace() {
        // Nothing of an earlier installation is replaced before every new
        // member is on the disk and every old one can be replaced (checked
        // again: a program may have started in the meantime) and kept.
        for (TStagedMember& member : members_) member.Close();
        CheckReplaceable(placing_);
        for (TStagedMember& member : members_) member.KeepOldFile();
        for (int i = 0; i < 3; ++i) {
            if (members_[i].Place(placing_)) continue;
            platform::Patience restoring(RestoringPatience);
            for (int j = i - 1; j >= 0; --j) members_[j].PutBack(restoring);
            throw CannotCreate(members_[i].Target());
        }
    }

private:
    TStagedMember members_[3];
    platform::Patience placing_{PlacingPatience}, cleaning_{CleaningPatience};
};

// Deletes a file of the folder once it is checked to be that plain file (a
// second name admitted where the installer makes one: a member and its
// backup); true also when there was none. A name that is something else (a
// link, a folder) is left untouched.
bool DeleteIfPresent(const platform::CheckedFolder& folder, const char* name, const char* secondName,
                     platform::Patience& patience) {
    const platform::WideText file = platform::Wide(name);
    const platform::WideText second = platform::Wide(secondName ? secondName : "");
    return patience.Retry([&] {
        return platform::DeleteCheckedFile(folder, file.c_str(), secondName ? second.c_str() : nullptr);
    });
}

}  // namespace

bool FitsInstalledFiles(const std::string& DestDir) {
    for (int i = 0; i < 3; ++i)
        for (const char* name : {SetupFiles[i], StagingFiles[i]})
            if (!FitsMaxPath(DestDir + "\\" + name)) return false;
    return true;
}

TRemoval RemoveInstalledFiles(const std::string& Folder, const std::string& CreatedFolder) {
    TRemoval removal;
    platform::Patience removing(RemovingPatience);
    const platform::CheckedFolder folder(platform::Wide(Folder));
    for (const char* const* names : {SetupFiles, StagingFiles, BackupFiles})
        for (int i = 0; i < 3; ++i) {
            const std::string path = Folder + "\\" + names[i];
            // The uninstaller stays while a product file does.
            if (names == SetupFiles && i == 2 && !removal.stayed.empty()) {
                removal.stayed.push_back(path);
                continue;
            }
            const char* const secondName =
                names == SetupFiles ? BackupFiles[i] : names == BackupFiles ? SetupFiles[i] : nullptr;
            if (DeleteIfPresent(folder, names[i], secondName, removing)) continue;
            const bool scheduled = platform::DeleteCheckedFileAtRestart(
                folder, platform::Wide(names[i]).c_str(), secondName ? platform::Wide(secondName).c_str() : nullptr);
            (scheduled ? removal.atRestart : removal.stayed).push_back(path);
        }
    if (!removal.stayed.empty()) return removal;
    const std::vector<platform::WideText> folders =
        platform::FoldersToRemove(platform::Wide(Folder).c_str(), platform::Wide(CreatedFolder).c_str());
    if (!removal.atRestart.empty())
        platform::RemoveFoldersAtRestart(folders);
    else if (!platform::RemoveFolders(folders) && GetLastError() != ERROR_DIR_NOT_EMPTY)
        removal.stayed.push_back(Folder);  // refused while empty
    return removal;
}

std::uint64_t ExtractSetupFiles(const std::string& DestDir) {
    TStagedMembers members(DestDir);
    // A member in use is told before the whole payload is read.
    platform::Patience checking(CheckingPatience);
    members.CheckReplaceable(checking);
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
    members.Replace();
    return total;
}
