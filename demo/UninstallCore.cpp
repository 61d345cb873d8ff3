#include "UninstallCore.h"

#include <shlobj.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <optional>
#include <vector>

#include "Product.h"
#include "platform/CheckedFiles.h"
#include "platform/Folders.h"
#include "platform/InstallationLock.h"
#include "platform/Platform.h"
#include "platform/RunningPrograms.h"
#include "platform/ShellLinks.h"

namespace uninstall {
namespace {

const wchar_t* const Caption = L"" PRODUCT_NAME " Uninstall";
const wchar_t* const ProductName = L"" PRODUCT_NAME;
const wchar_t* const ProductRegKey = L"" PRODUCT_REG_KEY;
const wchar_t* const UninstallRegKey = L"" UNINSTALL_REG_KEY;
const wchar_t* const MainExeName = L"" MAIN_EXE_NAME;
const wchar_t* const UninstallerName = L"" UNINSTALLER_NAME;

// A file of the install folder, and the second name that an install killed
// half-way may have left it: a member and its backup.
struct FolderFile {
    const wchar_t* name;
    const wchar_t* secondName;
};
// The files that the product's programs load and run, which the uninstaller
// removes itself; its own file goes once it has ended.
const FolderFile ProductFiles[] = {{L"" MAIN_EXE_NAME, L"" BACKUP_NAME(0)}, {L"" HOOK_DLL_NAME, L"" BACKUP_NAME(1)}};
const FolderFile OwnFile = {L"" UNINSTALLER_NAME, L"" BACKUP_NAME(2)};
// What an install killed half-way leaves in the install folder: the members'
// staging files and the backups of the members it was replacing.
const FolderFile KilledInstallFiles[] = {
    {L"" STAGING_NAME(0), nullptr},           {L"" STAGING_NAME(1), nullptr},
    {L"" STAGING_NAME(2), nullptr},           {L"" BACKUP_NAME(0), L"" MAIN_EXE_NAME},
    {L"" BACKUP_NAME(1), L"" HOOK_DLL_NAME}, {L"" BACKUP_NAME(2), L"" UNINSTALLER_NAME}};
const wchar_t* const LinkName = L"" PRODUCT_NAME ".lnk";
const int LinkFolders[] = {CSIDL_STARTUP, CSIDL_STARTMENU, CSIDL_DESKTOP};

// How long a file that a program held may stay held after it has ended.
constexpr int DeleteTries = 10;
constexpr DWORD DeletePause = 50;

using Names = std::vector<std::wstring>;

const platform::Services& os() { return platform::services(); }

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// "C:\..." or "\\server\share\...": a path that no current directory or
// drive completes.
bool IsFullPath(const std::wstring& path) {
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return true;
    return path.size() >= 3 && path[1] == L':' && IsSeparator(path[2]);
}

// A full path written the one way: "." and ".." resolved, one backslash
// between names. Given a full path, the system does this by text alone.
std::wstring Canonical(const std::wstring& fullPath) {
    DWORD size = GetFullPathNameW(fullPath.c_str(), 0, nullptr, nullptr);
    std::wstring result(size, L'\0');
    DWORD length = GetFullPathNameW(fullPath.c_str(), size, &result[0], nullptr);
    result.resize(length < size ? length : 0);
    return result;
}

// The folder of a file's full path, without a trailing separator unless it
// is a drive's root.
std::wstring FolderOf(const std::wstring& file) {
    std::wstring folder = file.substr(0, file.find_last_of(L"\\/"));
    return folder.size() == 2 && folder[1] == L':' ? folder + L"\\" : folder;
}

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
    return IsSeparator(folder.back()) ? folder + name : folder + L"\\" + name;
}

Names NamesOf(const std::wstring& path) {
    Names names;
    std::wstring::size_type start = 0;
    while (start <= path.size()) {
        std::wstring::size_type end = path.find_first_of(L"\\/", start);
        if (end == std::wstring::npos) end = path.size();
        if (end > start) names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// The names a path that is not full ends with, once "." and "name\.." are
// taken out; the ".." left in front climb from an unknown folder.
Names KnownTrailingNames(std::wstring path) {
    if (path.size() >= 2 && path[1] == L':') path.erase(0, 2);
    Names known;
    for (const std::wstring& name : NamesOf(path)) {
        if (name == L"..") {
            if (!known.empty()) known.pop_back();
        } else if (name != L".") {
            known.push_back(name);
        }
    }
    return known;
}

// Whether a path that is not full names no drive ("Apps") or the same drive
// as the full path given ("C:Apps" and "C:\\...").
bool OnDriveOf(const std::wstring& relative, const std::wstring& full) {
    return relative.size() < 2 || relative[1] != L':' || towupper(relative[0]) == towupper(full[0]);
}

bool EndsWithNames(const std::wstring& path, const Names& tail) {
    Names names = NamesOf(path);
    if (tail.size() > names.size()) return false;
    for (std::size_t i = 1; i <= tail.size(); ++i)
        if (CompareStringOrdinal(names[names.size() - i].c_str(), -1, tail[tail.size() - i].c_str(), -1, TRUE) !=
            CSTR_EQUAL)
            return false;
    return true;
}

bool SameFolder(const std::wstring& a, const std::wstring& b) { return platform::SameFolder(a.c_str(), b.c_str()); }

// Whether the recorded install folder is the folder of this uninstaller. A
// full path (a bare drive too) names it when both are one folder on the disk,
// however either is written. A path that is not full was resolved against
// the installer's current directory, unknown here: it names the folder when
// the uninstaller's path ends with the names it gives (leading ".." aside;
// there must be one at least, or ".." would name any folder).
bool RecordNamesFolder(const std::wstring& installDir, const std::wstring& uninstaller) {
    const std::wstring asFolder = installDir + L"\\";
    if (IsFullPath(asFolder)) return SameFolder(Canonical(asFolder), FolderOf(uninstaller));
    Names known = KnownTrailingNames(installDir);
    if (known.empty()) return false;
    known.push_back(UninstallerName);
    return OnDriveOf(installDir, uninstaller) && EndsWithNames(uninstaller, known);
}

// A text of the product's record: its install folder (InstallDir), the
// uppermost folder its install made on the way (CreatedFolder, empty when it
// made none); none without a key or a text value.
std::optional<std::wstring> ReadRecord(const wchar_t* name) {
    HKEY key;
    if (os().RegOpenKeyExW(HKEY_LOCAL_MACHINE, ProductRegKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    wchar_t value[MAX_PATH] = {};
    DWORD size = sizeof value - sizeof(wchar_t), type = 0;
    const LONG result = os().RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    os().RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
    return std::wstring(value);
}

// Whether a file's version information names the product: the product's own
// main program, not a file of the user's that merely has its name.
bool IsProductFile(const std::wstring& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return false;
    std::vector<BYTE> info(size);
    WORD* translation = nullptr;
    UINT length = 0;
    if (!GetFileVersionInfoW(path.c_str(), 0, size, info.data()) ||
        !VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length) ||
        length < 2 * sizeof(WORD))
        return false;
    wchar_t query[64];
    std::swprintf(query, 64, L"\\StringFileInfo\\%04x%04x\\ProductName", translation[0], translation[1]);
    wchar_t* name = nullptr;
    return VerQueryValueW(info.data(), query, reinterpret_cast<void**>(&name), &length) &&
           std::wcscmp(name, ProductName) == 0;
}

bool Gone(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Runs a deletion, a system call that reports a failure with a false result
// and the last error, again for a moment while another program still holds
// the file.
template <class Deletion>
bool Retried(Deletion deletion) {
    for (int tries = 1;; ++tries) {
        if (deletion()) return true;
        if (tries == DeleteTries || !platform::IsMomentaryRefusal(GetLastError())) return false;
        Sleep(DeletePause);
    }
}

// Deletes a file by its name; a file that is not there counts as deleted.
bool DeleteNow(const std::wstring& path) {
    return Retried([&path] { return os().DeleteFileW(path.c_str()) || Gone(GetLastError()); });
}

// Deletes a file of the install folder once it is checked to be that plain
// file: a link or a second name of another file planted under its name is
// left untouched (the last error platform::NotTheCheckedFile).
bool DeleteNow(const platform::CheckedFolder& folder, const FolderFile& file) {
    return Retried([&] { return platform::DeleteCheckedFile(folder, file.name, file.secondName); });
}

// Deletes a file of the install folder at the next restart, once it is
// checked to be the plain file its name says.
bool DeleteAtRestart(const platform::CheckedFolder& folder, const FolderFile& file) {
    return platform::DeleteCheckedFileAtRestart(folder, file.name, file.secondName);
}

struct ItemListDeleter {
    void operator()(ITEMIDLIST* items) const { CoTaskMemFree(items); }
};
using ItemList = std::unique_ptr<ITEMIDLIST, ItemListDeleter>;

// The path of a shell folder; empty when the shell cannot tell it.
std::wstring SpecialFolder(int folderId) {
    ITEMIDLIST* found = nullptr;
    if (FAILED(os().SHGetSpecialFolderLocation(nullptr, folderId, &found))) return L"";
    const ItemList items(found);
    wchar_t path[MAX_PATH] = {};
    return os().SHGetPathFromIDListW(items.get(), path) ? path : L"";
}

// A command-line argument in double quotation marks. Backslashes before the
// closing mark are doubled, or the last one would escape it ("C:\").
std::wstring Quoted(const std::wstring& argument) {
    std::wstring::size_type kept = argument.find_last_not_of(L'\\') + 1;
    return L"\"" + argument + std::wstring(argument.size() - kept, L'\\') + L"\"";
}

std::wstring Listed(const Names& items) {
    std::wstring text;
    for (const std::wstring& item : items) text += L"\n" + item;
    return text;
}

Names ProgramNames(const std::vector<platform::RunningProgram>& programs) {
    Names names;
    for (const platform::RunningProgram& program : programs) names.push_back(program.name.c_str());
    return names;
}

// A handle of this process that a process started with inheritance inherits:
// a duplicate of handle, with the access asked for (0: the same access); none
// when handle is none or cannot be duplicated.
platform::KernelHandle Inheritable(HANDLE handle, DWORD access) {
    HANDLE duplicate = nullptr;
    if (!handle || !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &duplicate, access, TRUE,
                                    access ? 0 : DUPLICATE_SAME_ACCESS))
        return platform::KernelHandle();
    return platform::KernelHandle(duplicate);
}

// A handle's value on a command line; 0 for none.
std::wstring HandleText(const platform::KernelHandle& handle) {
    return std::to_wstring(reinterpret_cast<UINT_PTR>(handle.Get()));
}

// One run of the uninstaller over the copy of the product in its folder.
class TUninstaller {
public:
    TUninstaller(const std::wstring& uninstaller, bool quiet)
        : uninstaller_(uninstaller),
          folder_(FolderOf(uninstaller)),
          checkedFolder_(platform::WideText(folder_.c_str())),
          quiet_(quiet),
          lock_(L"" PRODUCT_LOCK_NAME) {}

    int Run() {
        if (lock_.HeldByAnother()) {
            Tell(L"An installation or removal of " PRODUCT_FAMILY
                 " is already running on this computer. Wait until it has finished, then start the uninstaller "
                 "again.",
                 MB_ICONERROR);
            return Incomplete;
        }
        record_ = ReadRecord(L"InstallDir");
        if (record_ && record_->empty()) record_.reset();
        recorded_ = record_ && RecordNamesFolder(*record_, uninstaller_);
        created_ = CreatedFolder();
        if (!recorded_ && !IsProductFile(Join(folder_, MainExeName))) return RefuseForeignFolder();
        if (!quiet_ && Ask(ConfirmationText()) != IDYES) return Cancelled;
        if (std::optional<int> refused = CloseRunningPrograms()) return *refused;
        for (const FolderFile& file : ProductFiles) RemoveProductFile(file);
        // A product file that is neither gone nor due to go keeps the entry,
        // so that the uninstaller can be found and run again.
        if (!leftovers_.empty()) return Report(Incomplete);
        RemoveShortcuts();
        if (recorded_) {
            const bool keyRemoved = RemoveKey(ProductRegKey);
            entryRemoved_ = RemoveKey(UninstallRegKey) && keyRemoved;
        }
        // An entry that stays keeps the uninstaller it starts.
        if (!recorded_ || entryRemoved_) RemoveOwnFileLater();
        return Report(leftovers_.empty() ? Removed : Incomplete);
    }

private:
    // The uppermost folder that the install made on the way to this folder,
    // as the record names it when it names this folder: a full path, or empty
    // for none. Where it is not recorded (a copy that the record does not
    // name, an install from before the record), the folder itself counts as
    // made, as the uninstaller has always removed it once empty.
    std::wstring CreatedFolder() const {
        const std::optional<std::wstring> created = recorded_ ? ReadRecord(L"CreatedFolder") : std::nullopt;
        if (!created) return folder_;
        return created->empty() || IsFullPath(*created) ? *created : L"";
    }

    int Ask(const std::wstring& question) const {
        return os().MessageBoxW(nullptr, question.c_str(), Caption, MB_YESNO | MB_ICONQUESTION);
    }

    void Tell(const std::wstring& text, UINT icon) const {
        if (!quiet_) os().MessageBoxW(nullptr, text.c_str(), Caption, MB_OK | icon);
    }

    // Nothing of the product is here, and the record names another folder,
    // or none.
    int RefuseForeignFolder() const {
        if (!record_)
            Tell(std::wstring(ProductName) + L" is not installed.", MB_ICONERROR);
        else
            Tell(std::wstring(ProductName) + L" is recorded as installed in \"" + *record_ +
                     L"\", which does not name the folder of this uninstaller:\n\n" + uninstaller_ +
                     L"\n\nStart the " UNINSTALLER_NAME " that is in the installation folder.",
                 MB_ICONERROR);
        return Incomplete;
    }

    // A copy that the record does not name is removed on its own, and the
    // recorded installation is named as staying.
    std::wstring OtherInstallation() const {
        return recorded_ || !record_ ? L"" : L"\n\nThe installation in \"" + *record_ + L"\" stays.";
    }

    std::wstring ConfirmationText() const {
        if (recorded_) return L"Remove " PRODUCT_NAME " and all of its components from this computer?";
        return L"Remove the copy of " PRODUCT_NAME " in \"" + folder_ + L"\" from this computer?" +
               OtherInstallation();
    }

    // The programs that use the product's files are asked to close, after
    // the user's yes unless quiet; the exit code when one does not close or
    // the user says no, and nothing has been removed.
    std::optional<int> CloseRunningPrograms() const {
        std::vector<platform::WideText> files;
        for (const FolderFile& file : ProductFiles) files.emplace_back(Join(folder_, file.name).c_str());
        const std::vector<platform::RunningProgram> programs = platform::FindProgramsUsing(files);
        if (programs.empty()) return std::nullopt;
        const bool one = programs.size() == 1;
        if (!quiet_ && Ask(std::wstring(one ? L"This program uses" : L"These programs use") +
                           L" files of " PRODUCT_NAME " and must be closed first:\n" +
                           Listed(ProgramNames(programs)) + (one ? L"\n\nClose it" : L"\n\nClose them") +
                           L" and continue?") != IDYES)
            return Cancelled;
        platform::AskToClose(programs);
        const std::vector<platform::RunningProgram> running = platform::WaitForPrograms(programs, platform::ClosingPatience);
        if (running.empty()) return std::nullopt;
        const bool stillOne = running.size() == 1;
        Tell(L"" PRODUCT_NAME " has not been removed, because " +
                 std::wstring(stillOne ? L"this program is" : L"these programs are") + L" still running:\n" +
                 Listed(ProgramNames(running)) + (stillOne ? L"\n\nClose it" : L"\n\nClose them") +
                 L", then start the uninstaller again.",
             MB_ICONERROR);
        return Incomplete;
    }

    // Deletes a file of the product now, or, while something still holds
    // it, when Windows restarts. A name that is not the file it should be
    // stays as it is.
    void RemoveProductFile(const FolderFile& file) {
        if (DeleteNow(checkedFolder_, file)) return;
        (DeleteAtRestart(checkedFolder_, file) ? atRestart_ : leftovers_).push_back(Join(folder_, file.name));
    }

    // The product's shortcuts that start its main program in this folder;
    // those of another installation, and any other file of the name, stay.
    void RemoveShortcuts() {
        for (int folderId : LinkFolders) {
            const std::wstring folder = SpecialFolder(folderId);
            if (folder.empty()) continue;
            const std::wstring link = Join(folder, LinkName);
            if (platform::LinkStartsProgram(link.c_str(), Join(folder_, MainExeName).c_str()) && !DeleteNow(link))
                leftovers_.push_back(link);
        }
    }

    bool RemoveKey(const wchar_t* subKey) {
        const LONG result = os().RegDeleteKeyW(HKEY_LOCAL_MACHINE, subKey);
        if (result == ERROR_SUCCESS || Gone(static_cast<DWORD>(result))) return true;
        leftovers_.push_back(std::wstring(L"HKEY_LOCAL_MACHINE\\") + subKey);
        return false;
    }

    // A running program cannot delete its own file: a copy of this program
    // outside the folder deletes it, the files of a killed install, the folder
    // and the folders its install made on the way to it once this process has
    // ended; where that copy cannot be started, they go when Windows restarts.
    void RemoveOwnFileLater() {
        if (StartFinisher()) return;
        for (const FolderFile& file : KilledInstallFiles) DeleteAtRestart(checkedFolder_, file);
        (DeleteAtRestart(checkedFolder_, OwnFile) ? atRestart_ : leftovers_).push_back(uninstaller_);
        platform::RemoveFoldersAtRestart(platform::FoldersToRemove(folder_.c_str(), created_.c_str()));
    }

    bool StartFinisher() const {
        wchar_t tempDir[MAX_PATH] = {};
        if (!GetTempPathW(MAX_PATH, tempDir)) return false;
        const std::wstring copy =
            std::wstring(tempDir) + L"OrvantisUninstall" + std::to_wstring(GetCurrentProcessId()) + L".exe";
        if (!os().CopyFileW(uninstaller_.c_str(), copy.c_str(), FALSE)) return false;
        const platform::KernelHandle self = Inheritable(GetCurrentProcess(), SYNCHRONIZE);
        if (!self.Valid()) return false;
        // The copy holds the lock until it is done: no installer starts while
        // it removes the folder.
        const platform::KernelHandle lock = Inheritable(lock_.Handle(), 0);
        std::wstring commandLine = Quoted(copy) + L" /finish " + HandleText(self) + L" " + HandleText(lock) + L" " +
                                   Quoted(folder_) + L" " + Quoted(created_);
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        if (!os().CreateProcessW(copy.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, tempDir, &startup,
                                 &process)) {
            os().DeleteFileW(copy.c_str());
            return false;
        }
        const platform::KernelHandle thread(process.hThread), started(process.hProcess);
        return true;
    }

    int Report(int code) const {
        std::wstring text = recorded_ || !record_ ? std::wstring(ProductName) + L" has been removed."
                                                  : L"The copy of " PRODUCT_NAME " in \"" + folder_ +
                                                        L"\" has been removed." + OtherInstallation();
        if (!leftovers_.empty()) text = L"Some parts of " PRODUCT_NAME " could not be removed:\n" + Listed(leftovers_);
        if (!leftovers_.empty() && recorded_ && !entryRemoved_)
            text += L"\n\n" PRODUCT_NAME " stays in the list of installed programs, so that it can be removed later.";
        if (!atRestart_.empty())
            text += L"\n\nThese files are still in use and will be removed when Windows restarts:\n" +
                    Listed(atRestart_);
        Tell(text, code == Removed ? MB_ICONINFORMATION : MB_ICONWARNING);
        return code;
    }

    const std::wstring uninstaller_, folder_;
    const platform::CheckedFolder checkedFolder_;
    const bool quiet_;
    const platform::InstallationLock lock_;
    std::optional<std::wstring> record_;
    // The uppermost folder that the install made on the way to this folder
    // (CreatedFolder); empty when it made none.
    std::wstring created_;
    bool recorded_ = false, entryRemoved_ = false;
    Names leftovers_, atRestart_;
};

}  // namespace

int Uninstall(const std::wstring& uninstaller, bool quiet) { return TUninstaller(uninstaller, quiet).Run(); }

int Finish(HANDLE first, HANDLE lock, const std::wstring& folder, const std::wstring& created) {
    const platform::KernelHandle heldLock(lock);
    WaitForSingleObject(platform::KernelHandle(first).Get(), 30000);
    const platform::CheckedFolder checked(platform::WideText(folder.c_str()));
    bool removed = DeleteNow(checked, OwnFile);
    for (const FolderFile& file : KilledInstallFiles) removed = DeleteNow(checked, file) && removed;
    return platform::RemoveFolders(platform::FoldersToRemove(folder.c_str(), created.c_str())) && removed
               ? Removed
               : Incomplete;
}

}  // namespace uninstall
