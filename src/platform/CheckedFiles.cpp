#include "CheckedFiles.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "Platform.h"

namespace platform {

namespace {

// Opens a link itself, never what it points to; a folder opens too, so that it
// is refused at once rather than waited on as a denial.
constexpr DWORD NoLinkFollowed = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Room for a final path: the installer's paths fit MAX_PATH, the final path
// adds its "\\?\" prefix, a network path more.
constexpr DWORD FinalPathRoom = 2 * MAX_PATH;

bool Refuse() {
    SetLastError(NotTheCheckedFile);
    return false;
}

WideText PathOf(const wchar_t* folder, const wchar_t* name) {
    const std::size_t folderLength = std::wcslen(folder), nameLength = std::wcslen(name);
    std::vector<wchar_t> path(folder, folder + folderLength);
    path.push_back(L'\\');
    path.insert(path.end(), name, name + nameLength + 1);
    return WideText(std::move(path));
}

// The final path of an open file or folder; empty, with the last error, when
// the system does not tell it.
WideText FinalPath(HANDLE handle) {
    std::vector<wchar_t> path(FinalPathRoom);
    const DWORD length =
        services().GetFinalPathNameByHandleW(handle, path.data(), FinalPathRoom, FILE_NAME_NORMALIZED);
    if (length >= FinalPathRoom) SetLastError(ERROR_FILENAME_EXCED_RANGE);
    if (length == 0 || length >= FinalPathRoom) return WideText();
    path.resize(length + 1);
    return WideText(std::move(path));
}

bool SameText(const wchar_t* a, int aLength, const wchar_t* b, int bLength) {
    return CompareStringOrdinal(a, aLength, b, bLength, TRUE) == CSTR_EQUAL;
}

// Whether the open file's final path is the folder's own final path (the
// folder reached through whatever links lead to it) followed by the name,
// compared as the file system compares names.
bool IsNamedInFolder(HANDLE file, const wchar_t* folder, const wchar_t* name) {
    KernelHandle opened(services().CreateFileW(folder, FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                                               FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!opened.Valid()) return false;
    const WideText folderPath = FinalPath(opened.Get()), filePath = FinalPath(file);
    if (folderPath.size() == 0 || filePath.size() == 0) return false;
    // A drive's root ends with its separator already.
    std::size_t length = folderPath.size();
    if (folderPath.c_str()[length - 1] == L'\\') --length;
    const wchar_t* const rest = filePath.c_str() + length;
    const bool named = filePath.size() > length && rest[0] == L'\\' &&
                       SameText(filePath.c_str(), static_cast<int>(length), folderPath.c_str(),
                                static_cast<int>(length)) &&
                       SameText(rest + 1, -1, name, -1);
    return named || Refuse();
}

bool IsPlainFile(const BY_HANDLE_FILE_INFORMATION& info) {
    return !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

// The open file's facts, when it is a plain file named in the folder; its
// names are not counted.
bool IsPlainFileInFolder(HANDLE file, const wchar_t* folder, const wchar_t* name, BY_HANDLE_FILE_INFORMATION& info) {
    if (!services().GetFileInformationByHandle(file, &info)) return false;
    return (IsPlainFile(info) || Refuse()) && IsNamedInFolder(file, folder, name);
}

KernelHandle OpenWithoutFollowing(const wchar_t* folder, const wchar_t* name, DWORD access, DWORD share,
                                  DWORD disposition, DWORD flags) {
    return KernelHandle(services().CreateFileW(PathOf(folder, name).c_str(), access | FILE_READ_ATTRIBUTES, share,
                                               nullptr, disposition, flags | NoLinkFollowed, nullptr));
}

// Whether folder\secondName is the same file as the one described, checked
// as a plain file of the folder.
bool IsSecondName(const BY_HANDLE_FILE_INFORMATION& info, const wchar_t* folder, const wchar_t* secondName) {
    const KernelHandle other = OpenWithoutFollowing(folder, secondName, 0, ShareAll, OPEN_EXISTING, 0);
    BY_HANDLE_FILE_INFORMATION otherInfo;
    if (!other.Valid() || !IsPlainFileInFolder(other.Get(), folder, secondName, otherInfo)) return Refuse();
    return SameFile(info, otherInfo) || Refuse();
}

// Whether the open file, just opened by its name, is the plain file of the
// folder with its own names.
bool PassesCheck(HANDLE file, const wchar_t* folder, const wchar_t* name, const wchar_t* secondName) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!IsPlainFileInFolder(file, folder, name, info)) return false;
    if (info.nNumberOfLinks == 1) return true;
    return (info.nNumberOfLinks == 2 && secondName && IsSecondName(info, folder, secondName)) || Refuse();
}

// The handle, just opened by the name, when the file passes the check; else
// an invalid one, the check's error kept.
KernelHandle Checked(KernelHandle file, const wchar_t* folder, const wchar_t* name, const wchar_t* secondName) {
    if (!file.Valid() || PassesCheck(file.Get(), folder, name, secondName)) return file;
    const DWORD why = GetLastError();
    file = KernelHandle();
    SetLastError(why);
    return file;
}

// Deletes the open file (opened with DELETE access) by its handle.
bool DeleteOpenFile(HANDLE file) {
    FILE_DISPOSITION_INFO disposition = {TRUE};
    return services().SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

}  // namespace

KernelHandle OpenCheckedFile(const wchar_t* folder, const wchar_t* name, DWORD access, DWORD share,
                             const wchar_t* secondName) {
    return Checked(OpenWithoutFollowing(folder, name, access, share, OPEN_EXISTING, 0), folder, name, secondName);
}

KernelHandle CreateCheckedFile(const wchar_t* folder, const wchar_t* name, DWORD access, DWORD share) {
    return Checked(OpenWithoutFollowing(folder, name, access, share, CREATE_NEW, FILE_ATTRIBUTE_NORMAL), folder,
                   name, nullptr);
}

bool DeleteCheckedFile(const wchar_t* folder, const wchar_t* name, const wchar_t* secondName) {
    const KernelHandle file = OpenCheckedFile(folder, name, DELETE, ShareAll, secondName);
    if (file.Valid()) return DeleteOpenFile(file.Get());
    const DWORD why = GetLastError();
    return why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND;
}

bool MoveOpenFile(HANDLE file, const wchar_t* folder, const wchar_t* name) {
    const WideText target = PathOf(folder, name);
    const std::size_t nameBytes = target.size() * sizeof(wchar_t);
    // The structure ends in the name, zero-terminated.
    std::vector<unsigned char> buffer(offsetof(FILE_RENAME_INFO, FileName) + nameBytes + sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(rename->FileName, target.c_str(), nameBytes + sizeof(wchar_t));
    return services().SetFileInformationByHandle(file, FileRenameInfo, rename, static_cast<DWORD>(buffer.size()));
}

}  // namespace platform
