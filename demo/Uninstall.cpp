// The demo product's uninstaller. Removes what the installer wrote: the three
// files in the install folder (read from the product's registry key), the
// folder when it is empty, the "Orvantis 2.0.lnk" shortcuts in the Startup,
// Start menu and Desktop folders, and the product's two registry keys.
//
//   Uninstall.exe           asks once for confirmation, then removes
//   Uninstall.exe /quiet    removes without asking and shows no message
//
// Exit code: 0 when everything was removed, 1 when the product is not
// installed or something could not be removed, 2 when the user said No.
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

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char* const Caption = "Orvantis 2.0 Uninstall";
const char* const ProductRegKey = "Software\\Halvenor\\Orvantis 2.0";
const char* const UninstallRegKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvantis 2.0";
const char* const ProductFiles[] = {"Orvantis.exe", "OrvanHook.dll"};
const char* const UninstallerName = "Uninstall.exe";
const char* const LinkName = "Orvantis 2.0.lnk";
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

// Starts the copy of this program that deletes the uninstaller itself once
// this process has ended.
bool StartFinisher(const std::string& installDir) {
    char tempDir[MAX_PATH] = {};
    if (!GetTempPathA(MAX_PATH, tempDir)) return false;
    std::string copy = std::string(tempDir) + "OrvantisUninstall" + std::to_string(GetCurrentProcessId()) + ".exe";
    if (!CopyFileA(OwnPath().c_str(), copy.c_str(), FALSE)) return false;
    HANDLE self;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, SYNCHRONIZE, TRUE, 0))
        return false;
    std::string commandLine = "\"" + copy + "\" /finish " + std::to_string(reinterpret_cast<UINT_PTR>(self)) +
                              " \"" + installDir + "\"";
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

int Finish(const char* processHandle, const std::string& installDir) {
    HANDLE first = reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(std::strtoull(processHandle, nullptr, 10)));
    WaitForSingleObject(first, 30000);
    CloseHandle(first);
    std::vector<std::string> leftovers;
    RemoveFile(installDir + "\\" + UninstallerName, leftovers);
    RemoveFolderIfEmpty(installDir, leftovers);
    MoveFileExA(OwnPath().c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    return leftovers.empty() ? Removed : Incomplete;
}

int Uninstall(bool quiet) {
    std::string installDir;
    if (!ReadInstallDir(installDir)) {
        if (!quiet) MessageBoxA(nullptr, "Orvantis 2.0 is not installed.", Caption, MB_OK | MB_ICONERROR);
        return Incomplete;
    }
    if (!quiet && MessageBoxA(nullptr, "Remove Orvantis 2.0 and all of its components from this computer?", Caption,
                              MB_YESNO | MB_ICONQUESTION) != IDYES)
        return Cancelled;

    std::vector<std::string> leftovers;
    for (const char* name : ProductFiles) RemoveFile(installDir + "\\" + name, leftovers);
    RemoveShortcuts(leftovers);
    RemoveKey(ProductRegKey, leftovers);
    RemoveKey(UninstallRegKey, leftovers);
    std::string uninstaller = installDir + "\\" + UninstallerName;
    if (lstrcmpiA(OwnPath().c_str(), uninstaller.c_str()) == 0) {
        if (!StartFinisher(installDir)) leftovers.push_back(uninstaller);
    } else {
        RemoveFile(uninstaller, leftovers);
        RemoveFolderIfEmpty(installDir, leftovers);
    }

    if (!quiet) {
        std::string text = "Orvantis 2.0 has been removed.";
        if (!leftovers.empty()) {
            text = "Some parts of Orvantis 2.0 could not be removed:\n";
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
