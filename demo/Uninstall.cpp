// The demo product's uninstaller. Removes the copy of the product in its own
// folder: the product's files there, the staging and backup files that an
// install killed half-way leaves (the installer's own names for them, no
// others), the folders that the install made for it once they are empty
// (this folder among them, unless it was there before the install), the
// "Orvantis 2.0.lnk" shortcuts in the Startup, Start menu and Desktop folders
// that start its main program, and, when the product's record names this
// folder, the product's two registry keys. A copy that the record does not name is removed on its own;
// the recorded installation, its entry and its shortcuts stay.
//
//   Uninstall.exe           asks once for confirmation, then removes
//   Uninstall.exe /quiet    removes without asking and shows no message
//
// Exit code: 0 when everything was removed (some files perhaps when Windows
// restarts), 1 when there is nothing of the product here, another installer
// or uninstaller of it runs, a program using its files did not close, or
// something could not be removed, 2 when the user said No.
//
// Programs that use the product's files (its main program, a program that
// loaded its hook library) are asked to close first; while one runs, nothing
// is removed. The files go before the shortcuts and the record, so that a
// file that cannot be removed leaves the entry that finds this uninstaller.
//
// The installer records the install folder as the user typed it. A recorded
// folder that is a full path names this one when both are one folder on the
// disk, however written. One that is not full, such as "Orvantis" or
// "..\Apps", was resolved against the installer's current directory, unknown
// here: it names this folder when this program's path ends with the names it
// gives (leading ".." aside; there must be one at least) and the program is
// its Uninstall.exe. A folder that the record does not name is removed only
// when its main program is the product's (its version information says so),
// never a folder of the user's files that merely have the product's names.
// Paths and texts are UTF-16 throughout: an install folder in any script.
//
// One installer or uninstaller of the product runs at a time: while another
// runs, the uninstaller says so (/quiet: without a word) and ends with exit
// code 1, having changed nothing.
//
// A running program cannot delete its own file. The uninstaller removes
// everything else, then starts a copy of itself from the temporary folder as
//   <copy> /finish <first process> <lock> <install folder> <created folder>
// (the first two inheritable handles; the last the uppermost folder that the
// install made on the way, or empty) which holds the one-at-a-time lock
// while it waits for the first process to end, deletes Uninstall.exe, the files
// of a killed install (a backup may be a second name of the running
// uninstaller's file) and the folders made for the product, each once empty,
// and has its own file deleted at the next restart.
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <string>

#include "UninstallCore.h"

namespace {

std::wstring OwnPath() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

HANDLE HandleOf(const wchar_t* text) {
    return reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(std::wcstoull(text, nullptr, 10)));
}

int Finish(const wchar_t* processHandle, const wchar_t* lockHandle, const std::wstring& installFolder,
           const std::wstring& createdFolder) {
    const int result = uninstall::Finish(HandleOf(processHandle), HandleOf(lockHandle), installFolder, createdFolder);
    MoveFileExW(OwnPath().c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    return result;
}

// COM for the time of the removal: the shortcuts are read as shell links.
int Uninstall(bool quiet) {
    const HRESULT com = CoInitialize(nullptr);
    const int result = uninstall::Uninstall(OwnPath(), quiet);
    if (SUCCEEDED(com)) CoUninitialize();
    return result;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    int result;
    if (count == 6 && lstrcmpiW(args[1], L"/finish") == 0)
        result = Finish(args[2], args[3], args[4], args[5]);
    else
        result = Uninstall(count == 2 && lstrcmpiW(args[1], L"/quiet") == 0);
    LocalFree(args);
    return result;
}
