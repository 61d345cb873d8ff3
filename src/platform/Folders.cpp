/*
 * Works out which folders can go after an uninstall, removes them, and tells whether two paths
 * lead to one folder. FoldersToRemove compares full path texts and lists the folders innermost
 * first; RemoveFolders and RemoveFoldersAtRestart depend on that order, since a parent can be
 * empty only after its child is gone. SameFolder and DifferentFolders ignore the text and compare
 * identities read from the disk.
 */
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
    // The open accepts a plain file too, so a path that names one is turned away here and counts
    // as unknown.
    if (!(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
    return {true, information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
}

}  // namespace

WideText FullPath(const wchar_t* path) {
    const DWORD needed = GetFullPathNameW(path, 0, nullptr, nullptr);
    if (needed == 0) return WideText(path);
    std::vector<wchar_t> full(needed);
    // The first call counts the terminator and a successful second one does not: "C:\A" gives 5,
    // then 4. A length of needed or more means that the full path has grown in between and was not
    // written.
    const DWORD length = GetFullPathNameW(path, needed, full.data(), nullptr);
    return WideText(length == 0 || length >= needed ? path : full.data());
}

namespace {

// A path made full, without trailing separators.
std::vector<wchar_t> FullFolderPath(const wchar_t* path) {
    const WideText full = FullPath(path);
    std::vector<wchar_t> units(full.c_str(), full.c_str() + full.size());
    while (!units.empty() && units.back() == L'\\') units.pop_back();
    return units;
}

bool HasSeparator(const std::vector<wchar_t>& path) {
    for (wchar_t unit : path)
        if (unit == L'\\') return true;
    return false;
}

}  // namespace

std::vector<WideText> FoldersToRemove(const wchar_t* folder, const wchar_t* top) {
    std::vector<WideText> folders;
    if (*top == L'\0') return folders;
    std::vector<wchar_t> path = FullFolderPath(folder);
    const std::vector<wchar_t> outer = FullFolderPath(top);
    // The separator test keeps "C:\AB" from counting as inside "C:\A": the text matches for 4
    // units, but unit 4 is "B".
    const std::size_t topLength = outer.size();
    // A drive's root (no separator left) is never one an install made.
    if (!HasSeparator(outer) || path.size() < topLength ||
        (path.size() > topLength && path[topLength] != L'\\') ||
        CompareStringOrdinal(path.data(), static_cast<int>(topLength), outer.data(), static_cast<int>(topLength),
                             TRUE) != CSTR_EQUAL)
        return folders;
    folders.emplace_back(folder);
    // With folder "C:\A\B\C" and top "C:\A", this adds "C:\A\B", then "C:\A", and stops at length
    // 4. The separator briefly becomes the terminator of the text handed over.
    while (path.size() > topLength) {
        while (path.back() != L'\\') path.pop_back();
        path.back() = L'\0';
        folders.emplace_back(path);
        path.pop_back();
    }
    return folders;
}

bool RemoveFolders(const std::vector<WideText>& folders) {
    for (const WideText& folder : folders) {
        if (services().RemoveDirectoryW(folder.c_str())) continue;
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) continue;
        // The loop passes the first folder only once it is removed or absent, so a failure further
        // out still means success.
        const bool firstGone = &folder != &folders.front();
        SetLastError(error);
        return firstGone;
    }
    return true;
}

void RemoveFoldersAtRestart(const std::vector<WideText>& folders) {
    for (const WideText& folder : folders)
        services().MoveFileExW(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

bool SameFolder(const wchar_t* a, const wchar_t* b) {
    const FolderIdentity first = IdentityOf(a), second = IdentityOf(b);
    return first.known && second.known && first.volume == second.volume &&
           first.indexHigh == second.indexHigh && first.indexLow == second.indexLow;
}

// Not the negation of SameFolder: both are false when either identity is unknown.
bool DifferentFolders(const wchar_t* a, const wchar_t* b) {
    const FolderIdentity first = IdentityOf(a), second = IdentityOf(b);
    return first.known && second.known &&
           (first.volume != second.volume || first.indexHigh != second.indexHigh || first.indexLow != second.indexLow);
}

}  // namespace platform
