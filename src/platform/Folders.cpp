#include "Folders.h"

#include "Handles.h"
#include "Platform.h"

namespace platform {

namespace {

// A folder's identity on the disk; none when it cannot be opened or asked.
struct FolderIdentity {
    bool known = false;
    DWORD volume = 0, indexHigh = 0, indexLow = 0;
};

FolderIdentity IdentityOf(const wchar_t* path) {
    const Services& os = services();
    // Opened for its attributes alone, sharing everything, so that no other
    // program's use of the folder is disturbed or refuses the question.
    KernelHandle folder(os.CreateFileW(path, FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION information;
    if (!folder.Valid() || !os.GetFileInformationByHandle(folder.Get(), &information)) return {};
    if (!(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
    return {true, information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
}

}  // namespace

bool SameFolder(const wchar_t* a, const wchar_t* b) {
    const FolderIdentity first = IdentityOf(a), second = IdentityOf(b);
    return first.known && second.known && first.volume == second.volume &&
           first.indexHigh == second.indexHigh && first.indexLow == second.indexLow;
}

bool DifferentFolders(const wchar_t* a, const wchar_t* b) {
    const FolderIdentity first = IdentityOf(a), second = IdentityOf(b);
    return first.known && second.known &&
           (first.volume != second.volume || first.indexHigh != second.indexHigh || first.indexLow != second.indexLow);
}

}  // namespace platform
