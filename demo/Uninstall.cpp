// The demo product's uninstaller. Removes what the installer wrote: the three
// files in the install folder (read from the product's registry key), the
// folder when it is empty, the "Orvantis 2.0.lnk" shortcuts in the Startup,
// Start menu and Desktop folders, and the product's two registry keys.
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
// (leading ".." aside) and this program is its Uninstall.exe. Otherwise it
// removes nothing and says where to start it from.
//
// A running program cannot delete its own file. When the uninstaller runs
// from the install folder, it removes everything else, then starts a copy of
// itself from the temporary folder as
//   <copy> /finish <inheritable handle of the first process> <install folder>
// which waits for the first process to end, deletes Uninstall.exe and the
// folder when it is empty, and has its own file deleted at the next restart.
// The first process exits without waiting for the copy.
#include <windows.h>
#include <shlobj.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "Product.h"

namespace {

const char* const Caption = PRODUCT_NAME " Uninstall";
const char* const ProductRegKey = PRODUCT_REG_KEY;
const char* const UninstallRegKey = UNINSTALL_REG_KEY;
const char* const ProductFiles[] = {MAIN_EXE_NAME, HOOK_DLL_NAME};
const char* const UninstallerName = UNINSTALLER_NAME;
const char* const LinkName = PRODUCT_NAME ".lnk";
const int LinkFolders[] = {CSIDL_STARTUP, CSIDL_STARTMENU, CSIDL_DESKTOP};

enum ExitCode { Removed = 0, Incomplete = 1, Cancelled = 2 };

bool ReadInstallDir(std::string& installDir) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, ProductRegKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    char value[MAX_PATH] = {};
    DWORD size = sizeof value - 1, type = 0;
    LONG result = RegQueryValueExA(key, "InstallDir", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_SZ) return false;
    installDir = value;
    return !installDir.empty();
}

std::string OwnPath() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// "C:\..." or "\\server\share\...": a path that no current directory or
// drive completes.
bool IsFullPath(const std::string& path) {
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return true;
    return path.size() >= 3 && path[1] == ':' && IsSeparator(path[2]);
}

// A full path written the one way: "." and ".." resolved, one backslash
// between names. Given a full path, the system does this by text alone.
std::string Canonical(const std::string& fullPath) {
    DWORD size = GetFullPathNameA(fullPath.c_str(), 0, nullptr, nullptr);
    std::string result(size, '\0');
    DWORD length = GetFullPathNameA(fullPath.c_str(), size, &result[0], nullptr);
    result.resize(length < size ? length : 0);
    return result;
}

// The folder of a file's full path, without a trailing separator unless it
// is a drive's root.
std::string FolderOf(const std::string& file) {
    std::string folder = file.substr(0, file.find_last_of("\\/"));
    return folder.size() == 2 && folder[1] == ':' ? folder + "\\" : folder;
}

std::string Join(const std::string& folder, const std::string& name) {
    return IsSeparator(folder.back()) ? folder + name : folder + "\\" + name;
}

std::vector<std::string> Names(const std::string& path) {
    std::vector<std::string> names;
    std::string::size_type start = 0;
    while (start <= path.size()) {
        std::string::size_type end = path.find_first_of("\\/", start);
        if (end == std::string::npos) end = path.size();
        if (end > start) names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// The names a path that is not full ends with, once "." and "name\.." are
// taken out; the ".." left in front climb from an unknown folder.
std::vector<std::string> KnownTrailingNames(std::string path) {
    if (path.size() >= 2 && path[1] == ':') path.erase(0, 2);
    std::vector<std::string> known;
    for (const std::string& name : Names(path)) {
        if (name == "..") {
            if (!known.empty()) known.pop_back();
        } else if (name != ".") {
            known.push_back(name);
        }
    }
    return known;
}

// Whether a path that is not full names no drive ("Apps") or the same drive
// as the full path given ("C:Apps" and "C:\\...").
bool OnDriveOf(const std::string& relative, const std::string& full) {
    return relative.size() < 2 || relative[1] != ':' ||
           std::toupper(static_cast<unsigned char>(relative[0])) == std::toupper(static_cast<unsigned char>(full[0]));
}

bool EndsWithNames(const std::string& path, const std::vector<std::string>& tail) {
    std::vector<std::string> names = Names(path);
    if (tail.size() > names.size()) return false;
    for (std::size_t i = 1; i <= tail.size(); ++i)
        if (lstrcmpiA(names[names.size() - i].c_str(), tail[tail.size() - i].c_str()) != 0) return false;
    return true;
}

// The full path of the installation's uninstaller, from the recorded install
// folder; empty when it cannot be told (see the top of this file).
std::string InstalledUninstaller(const std::string& installDir) {
    std::string recorded = installDir + "\\" + UninstallerName;
    if (IsFullPath(recorded)) return Canonical(recorded);
    std::string self = OwnPath();
    return OnDriveOf(recorded, self) && EndsWithNames(self, KnownTrailingNames(recorded)) ? self : "";
}

bool Gone(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Deletes a file; a file that is not there counts as removed.
void RemoveFile(const std::string& path, std::vector<std::string>& leftovers) {
    if (!DeleteFileA(path.c_str()) && !Gone(GetLastError())) leftovers.push_back(path);
}

void RemoveKey(const char* subKey, std::vector<std::string>& leftovers) {
    LONG result = RegDeleteKeyA(HKEY_LOCAL_MACHINE, subKey);
    if (result != ERROR_SUCCESS && !Gone(static_cast<DWORD>(result)))
        leftovers.push_back(std::string("HKEY_LOCAL_MACHINE\\") + subKey);
}

void RemoveFolderIfEmpty(const std::string& folder, std::vector<std::string>& leftovers) {
    if (!RemoveDirectoryA(folder.c_str()) && !Gone(GetLastError())) leftovers.push_back(folder);
}

void RemoveShortcuts(std::vector<std::string>& leftovers) {
    for (int folder : LinkFolders) {
        char path[MAX_PATH] = {};
        if (SHGetSpecialFolderPathA(nullptr, path, folder, FALSE))
            RemoveFile(std::string(path) + "\\" + LinkName, leftovers);
    }
}

// A command-line argument in double quotation marks. Backslashes before the
// closing mark are doubled, or the last one would escape it ("C:\").
std::string Quoted(const std::string& argument) {
    std::string::size_type kept = argument.find_last_not_of('\\') + 1;
    return "\"" + argument + std::string(argument.size() - kept, '\\') + "\"";
}

// Starts the copy of this program that deletes the uninstaller itself once
// this process has ended.
bool StartFinisher(const std::string& installFolder) {
    char tempDir[MAX_PATH] = {};
    if (!GetTempPathA(MAX_PATH, tempDir)) return false;
    std::string copy = std::string(tempDir) + "OrvantisUninstall" + std::to_string(GetCurrentProcessId()) + ".exe";
    if (!CopyFileA(OwnPath().c_str(), copy.c_str(), FALSE)) return false;
    HANDLE self;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, SYNCHRONIZE, TRUE, 0))
        return false;
    std::string commandLine = Quoted(copy) + " /finish " + std::to_string(reinterpret_cast<UINT_PTR>(self)) + " " +
                              Quoted(installFolder);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    BOOL started = CreateProcessA(copy.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, tempDir,
                                  &startup, &process);
    CloseHandle(self);
    if (!started) {
        DeleteFileA(copy.c_str());
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

int Finish(const char* processHandle, const std::string& installFolder) {
    HANDLE first = reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(std::strtoull(processHandle, nullptr, 10)));
    WaitForSingleObject(first, 30000);
    CloseHandle(first);
    std::vector<std::string> leftovers;
    RemoveFile(Join(installFolder, UninstallerName), leftovers);
    RemoveFolderIfEmpty(installFolder, leftovers);
    MoveFileExA(OwnPath().c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    return leftovers.empty() ? Removed : Incomplete;
}

void ShowUnknownFolder(const std::string& installDir) {
    std::string text = PRODUCT_NAME " is recorded as installed in \"" + installDir +
                       "\", which does not name the folder of this uninstaller:\n\n" + OwnPath() +
                       "\n\nStart the " UNINSTALLER_NAME " that is in the installation folder.";
    MessageBoxA(nullptr, text.c_str(), Caption, MB_OK | MB_ICONERROR);
}

int Uninstall(bool quiet) {
    std::string installDir;
    if (!ReadInstallDir(installDir)) {
        if (!quiet) MessageBoxA(nullptr, PRODUCT_NAME " is not installed.", Caption, MB_OK | MB_ICONERROR);
        return Incomplete;
    }
    std::string uninstaller = InstalledUninstaller(installDir);
    if (uninstaller.empty()) {
        if (!quiet) ShowUnknownFolder(installDir);
        return Incomplete;
    }
    if (!quiet && MessageBoxA(nullptr, "Remove " PRODUCT_NAME " and all of its components from this computer?", Caption,
                              MB_YESNO | MB_ICONQUESTION) != IDYES)
        return Cancelled;

    const std::string folder = FolderOf(uninstaller);
    std::vector<std::string> leftovers;
    for (const char* name : ProductFiles) RemoveFile(Join(folder, name), leftovers);
    RemoveShortcuts(leftovers);
    RemoveKey(ProductRegKey, leftovers);
    RemoveKey(UninstallRegKey, leftovers);
    if (lstrcmpiA(OwnPath().c_str(), uninstaller.c_str()) == 0) {
        if (!StartFinisher(folder)) leftovers.push_back(uninstaller);
    } else {
        RemoveFile(uninstaller, leftovers);
        RemoveFolderIfEmpty(folder, leftovers);
    }

    if (!quiet) {
        std::string text = PRODUCT_NAME " has been removed.";
        if (!leftovers.empty()) {
            text = "Some parts of " PRODUCT_NAME " could not be removed:\n";
            for (const std::string& item : leftovers) text += "\n" + item;
        }
        MessageBoxA(nullptr, text.c_str(), Caption, MB_OK | (leftovers.empty() ? MB_ICONINFORMATION : MB_ICONWARNING));
    }
    return leftovers.empty() ? Removed : Incomplete;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    if (__argc == 4 && lstrcmpiA(__argv[1], "/finish") == 0) return Finish(__argv[2], __argv[3]);
    bool quiet = __argc == 2 && lstrcmpiA(__argv[1], "/quiet") == 0;
    return Uninstall(quiet);
}
