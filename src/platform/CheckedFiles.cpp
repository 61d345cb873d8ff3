#include "CheckedFiles.h"

#include <cstddef>
#include <cstring>
#include <utility>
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

WideText PathOf(const CheckedFolder& folder, const wchar_t* name) {
    const std::size_t folderLength = std::wcslen(folder.Path()), nameLength = std::wcslen(name);
    std::vector<wchar_t> path(folder.Path(), folder.Path() + folderLength);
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

// Whether the open file's final path is the folder's own final path followed
// by the name, compared as the file system compares names.
bool IsNamedInFolder(HANDLE file, const CheckedFolder& folder, const wchar_t* name) {
    const WideText& folderPath = folder.FinalPath();
    if (folderPath.size() == 0) return Refuse();
    const WideText filePath = FinalPath(file);
    if (filePath.size() == 0) return false;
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

// Whether two open files are one file: the same volume and file index.
bool SameFile(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION aInfo, bInfo;
    return services().GetFileInformationByHandle(a, &aInfo) && services().GetFileInformationByHandle(b, &bInfo) &&
           aInfo.dwVolumeSerialNumber == bInfo.dwVolumeSerialNumber && aInfo.nFileIndexHigh == bInfo.nFileIndexHigh &&
           aInfo.nFileIndexLow == bInfo.nFileIndexLow;
}

// Whether the open file is a plain file (no reparse point, no folder) named
// in the folder; sets names to the number of its names. (The attributes and
// the names come from two light queries: under Wine the file's information in
// full, which asks for its volume too, costs ten times more.)
bool IsPlainFileInFolder(HANDLE file, const CheckedFolder& folder, const wchar_t* name, DWORD& names) {
    FILE_ATTRIBUTE_TAG_INFO tag;
    FILE_STANDARD_INFO standard;
    if (!services().GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag) ||
        !services().GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard))
        return false;
    names = standard.NumberOfLinks;
    const bool plain = !(tag.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    return (plain || Refuse()) && IsNamedInFolder(file, folder, name);
}

KernelHandle OpenWithoutFollowing(const CheckedFolder& folder, const wchar_t* name, DWORD access, DWORD share,
                                  DWORD disposition, DWORD flags) {
    return KernelHandle(services().CreateFileW(PathOf(folder, name).c_str(), access | FILE_READ_ATTRIBUTES, share,
                                               nullptr, disposition, flags | NoLinkFollowed, nullptr));
}

// Whether folder\secondName, checked as a plain file of the folder, is the
// open file.
bool IsSecondName(HANDLE file, const CheckedFolder& folder, const wchar_t* secondName) {
    const KernelHandle other = OpenWithoutFollowing(folder, secondName, 0, ShareAll, OPEN_EXISTING, 0);
    DWORD names;
    if (!other.Valid() || !IsPlainFileInFolder(other.Get(), folder, secondName, names)) return Refuse();
    return SameFile(file, other.Get()) || Refuse();
}

// Whether the open file, just opened by its name, is the plain file of the
// folder with its own names.
bool PassesCheck(HANDLE file, const CheckedFolder& folder, const wchar_t* name, const wchar_t* secondName) {
    DWORD names;
    if (!IsPlainFileInFolder(file, folder, name, names)) return false;
    if (names == 1) return true;
    return (names == 2 && secondName && IsSecondName(file, folder, secondName)) || Refuse();
}

// The handle, just opened by the name, when the file passes the check; else
// an invalid one, the check's error kept.
KernelHandle Checked(KernelHandle file, const CheckedFolder& folder, const wchar_t* name, const wchar_t* secondName) {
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

CheckedFolder::CheckedFolder(WideText path) : path_(std::move(path)) {
    const KernelHandle opened(services().CreateFileW(path_.c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr,
                                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (opened.Valid()) finalPath_ = platform::FinalPath(opened.Get());
}

KernelHandle OpenCheckedFile(const CheckedFolder& folder, const wchar_t* name, DWORD access, DWORD share,
                             const wchar_t* secondName) {
    return Checked(OpenWithoutFollowing(folder, name, access, share, OPEN_EXISTING, 0), folder, name, secondName);
}

KernelHandle CreateCheckedFile(const CheckedFolder& folder, const wchar_t* name, DWORD access, DWORD share) {
    return Checked(OpenWithoutFollowing(folder, name, access, share, CREATE_NEW, FILE_ATTRIBUTE_NORMAL), folder,
                   name, nullptr);
}

bool DeleteCheckedFile(const CheckedFolder& folder, const wchar_t* name, const wchar_t* secondName) {
    const KernelHandle file = OpenCheckedFile(folder, name, DELETE, ShareAll, secondName);
    if (file.Valid()) return DeleteOpenFile(file.Get());
    const DWORD why = GetLastError();
    return why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND;
}

bool DeleteCheckedFileAtRestart(const CheckedFolder& folder, const wchar_t* name, const wchar_t* secondName) {
    return OpenCheckedFile(folder, name, FILE_READ_ATTRIBUTES, ShareAll, secondName).Valid() &&
           services().MoveFileExW(PathOf(folder, name).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

bool MoveOpenFile(HANDLE file, const CheckedFolder& folder, const wchar_t* name) {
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
