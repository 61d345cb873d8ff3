// The demo product's uninstaller. Removes what the installer wrote: the three
// files in the install folder (read from the product's registry key), the
// staging and backup files that an install killed half-way leaves there (the
// installer's own names for them, no others), the folder when it is empty,
// the "Orvantis 2.0.lnk" shortcuts in the Startup, Start menu and Desktop
// folders, and the product's two registry keys.
//
//   Uninstall.exe           asks once for confirmation, then removes
//   Uninstall.exe /quiet    removes without asking and shows no message
//
// Exit code: 0 when everything was removed, 1 when the product is not
// installed, its folder cannot be told, or something could not be removed,
// 2 when the user said No.
//
// The installer records the install folder as the user typed it and writes
// each file as that text, a backslash and the file name; the uninstaller reads
// the folder the same way and writes it once in full, without a trailing
// separator (a drive's root keeps its own). A recorded folder that is not a
// full path, such as "Orvantis" or "..\Apps", was resolved against the
// installer's current directory, which is unknown here and has nothing to do
// with the uninstaller's own: the uninstaller then takes the folder it runs
// from, provided that folder's path ends with the names the recorded one gives
// (leading ".." aside; there must be one at least) and this program is its
// Uninstall.exe. Otherwise it removes nothing and says where to start it from.
// Paths and texts are UTF-16 throughout: an install folder in any script.
//
// A running program cannot delete its own file. When the uninstaller runs
// from the install folder, it removes everything else, then starts a copy of
// itself from the temporary folder as
//   <copy> /finish <inheritable handle of the first process> <install folder>
// which waits for the first process to end, deletes Uninstall.exe, the files
// of a killed install (a backup may be a second name of the running
// uninstaller's file) and the folder when it is empty, and has its own file
// deleted at the next restart.
// The first process exits without waiting for the copy.
#include <windows.h>
#include <shlobj.h>

#include <cstdlib>
#include <cwctype>
#include <string>
#include <vector>

#include "Product.h"

namespace {

const wchar_t* const Caption = L"" PRODUCT_NAME " Uninstall";
const wchar_t* const ProductRegKey = L"" PRODUCT_REG_KEY;
const wchar_t* const UninstallRegKey = L"" UNINSTALL_REG_KEY;
const wchar_t* const ProductFiles[] = {L"" MAIN_EXE_NAME, L"" HOOK_DLL_NAME};
const wchar_t* const UninstallerName = L"" UNINSTALLER_NAME;
// What an install killed half-way leaves in the install folder: the members'
// staging files and the backups of the members it was replacing.
const wchar_t* const KilledInstallFiles[] = {L"" STAGING_NAME(0), L"" STAGING_NAME(1), L"" STAGING_NAME(2),
                                             L"" BACKUP_NAME(0),  L"" BACKUP_NAME(1),  L"" BACKUP_NAME(2)};
const wchar_t* const LinkName = L"" PRODUCT_NAME ".lnk";
const int LinkFolders[] = {CSIDL_STARTUP, CSIDL_STARTMENU, CSIDL_DESKTOP};

enum ExitCode { Removed = 0, Incomplete = 1, Cancelled = 2 };

using Names = std::vector<std::wstring>;

bool ReadInstallDir(std::wstring& installDir) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, ProductRegKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    wchar_t value[MAX_PATH] = {};
    DWORD size = sizeof value - sizeof(wchar_t), type = 0;
    LONG result = RegQueryValueExW(key, L"InstallDir", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_SZ) return false;
    installDir = value;
    return !installDir.empty();
}

std::wstring OwnPath() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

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
        if (lstrcmpiW(names[names.size() - i].c_str(), tail[tail.size() - i].c_str()) != 0) return false;
    return true;
}

// The full path of the installation's uninstaller, from the recorded install
// folder; empty when it cannot be told (see the top of this file). A folder
// that is not a full path must name at least one folder of its own: ".", ".."
// and the like name none, and would match whatever folder this runs from.
std::wstring InstalledUninstaller(const std::wstring& installDir) {
    std::wstring recorded = installDir + L"\\" + UninstallerName;
    if (IsFullPath(recorded)) return Canonical(recorded);
    Names known = KnownTrailingNames(installDir);
    if (known.empty()) return L"";
    known.push_back(UninstallerName);
    std::wstring self = OwnPath();
    return OnDriveOf(installDir, self) && EndsWithNames(self, known) ? self : L"";
}

bool Gone(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Deletes a file; a file that is not there counts as removed.
void RemoveFile(const std::wstring& path, Names& leftovers) {
    if (!DeleteFileW(path.c_str()) && !Gone(GetLastError())) leftovers.push_back(path);
}

void RemoveKey(const wchar_t* subKey, Names& leftovers) {
    LONG result = RegDeleteKeyW(HKEY_LOCAL_MACHINE, subKey);
    if (result != ERROR_SUCCESS && !Gone(static_cast<DWORD>(result)))
        leftovers.push_back(std::wstring(L"HKEY_LOCAL_MACHINE\\") + subKey);
}

// Deletes what a killed install left in the folder, then the folder when
// nothing else is in it.
void RemoveInstallFolder(const std::wstring& folder, Names& leftovers) {
    for (const wchar_t* name : KilledInstallFiles) RemoveFile(Join(folder, name), leftovers);
    if (!RemoveDirectoryW(folder.c_str()) && !Gone(GetLastError())) leftovers.push_back(folder);
}

void RemoveShortcuts(Names& leftovers) {
    for (int folder : LinkFolders) {
        wchar_t path[MAX_PATH] = {};
        if (SHGetSpecialFolderPathW(nullptr, path, folder, FALSE))
            RemoveFile(std::wstring(path) + L"\\" + LinkName, leftovers);
    }
}

// A command-line argument in double quotation marks. Backslashes before the
// closing mark are doubled, or the last one would escape it ("C:\").
std::wstring Quoted(const std::wstring& argument) {
    std::wstring::size_type kept = argument.find_last_not_of(L'\\') + 1;
    return L"\"" + argument + std::wstring(argument.size() - kept, L'\\') + L"\"";
}

// Starts the copy of this program that deletes the uninstaller itself once
// this process has ended.
bool StartFinisher(const std::wstring& installFolder) {
    wchar_t tempDir[MAX_PATH] = {};
    if (!GetTempPathW(MAX_PATH, tempDir)) return false;
    std::wstring copy = std::wstring(tempDir) + L"OrvantisUninstall" + std::to_wstring(GetCurrentProcessId()) + L".exe";
    if (!CopyFileW(OwnPath().c_str(), copy.c_str(), FALSE)) return false;
    HANDLE self;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, SYNCHRONIZE, TRUE, 0))
        return false;
    std::wstring commandLine = Quoted(copy) + L" /finish " + std::to_wstring(reinterpret_cast<UINT_PTR>(self)) + L" " +
                               Quoted(installFolder);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    BOOL started = CreateProcessW(copy.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, tempDir,
                                  &startup, &process);
    CloseHandle(self);
    if (!started) {
        DeleteFileW(copy.c_str());
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

int Finish(const wchar_t* processHandle, const std::wstring& installFolder) {
    HANDLE first = reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(std::wcstoull(processHandle, nullptr, 10)));
    WaitForSingleObject(first, 30000);
    CloseHandle(first);
    Names leftovers;
    RemoveFile(Join(installFolder, UninstallerName), leftovers);
    RemoveInstallFolder(installFolder, leftovers);
    MoveFileExW(OwnPath().c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    return leftovers.empty() ? Removed : Incomplete;
}

void ShowUnknownFolder(const std::wstring& installDir) {
    std::wstring text = L"" PRODUCT_NAME " is recorded as installed in \"" + installDir +
                        L"\", which does not name the folder of this uninstaller:\n\n" + OwnPath() +
                        L"\n\nStart the " UNINSTALLER_NAME " that is in the installation folder.";
    MessageBoxW(nullptr, text.c_str(), Caption, MB_OK | MB_ICONERROR);
}

int Uninstall(bool quiet) {
    std::wstring installDir;
    if (!ReadInstallDir(installDir)) {
        if (!quiet) MessageBoxW(nullptr, L"" PRODUCT_NAME " is not installed.", Caption, MB_OK | MB_ICONERROR);
        return Incomplete;
    }
    std::wstring uninstaller = InstalledUninstaller(installDir);
    if (uninstaller.empty()) {
        if (!quiet) ShowUnknownFolder(installDir);
        return Incomplete;
    }
    if (!quiet && MessageBoxW(nullptr, L"Remove " PRODUCT_NAME " and all of its components from this computer?",
                              Caption, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return Cancelled;

    const std::wstring folder = FolderOf(uninstaller);
    Names leftovers;
    for (const wchar_t* name : ProductFiles) RemoveFile(Join(folder, name), leftovers);
    RemoveShortcuts(leftovers);
    RemoveKey(ProductRegKey, leftovers);
    RemoveKey(UninstallRegKey, leftovers);
    if (lstrcmpiW(OwnPath().c_str(), uninstaller.c_str()) == 0) {
        if (!StartFinisher(folder)) leftovers.push_back(uninstaller);
    } else {
        RemoveFile(uninstaller, leftovers);
        RemoveInstallFolder(folder, leftovers);
    }

    if (!quiet) {
        std::wstring text = L"" PRODUCT_NAME " has been removed.";
        if (!leftovers.empty()) {
            text = L"Some parts of " PRODUCT_NAME " could not be removed:\n";
            for (const std::wstring& item : leftovers) text += L"\n" + item;
        }
        MessageBoxW(nullptr, text.c_str(), Caption, MB_OK | (leftovers.empty() ? MB_ICONINFORMATION : MB_ICONWARNING));
    }
    return leftovers.empty() ? Removed : Incomplete;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    int result;
    if (count == 4 && lstrcmpiW(args[1], L"/finish") == 0)
        result = Finish(args[2], args[3]);
    else
        result = Uninstall(count == 2 && lstrcmpiW(args[1], L"/quiet") == 0);
    LocalFree(args);
    return result;
}
