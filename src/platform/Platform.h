// The Windows services the installer relies on, reached through one table so
// that a test can replace a single service for a scope and inject faults that
// the real system cannot produce on demand. All take and give UTF-16 text
// (Unicode.h converts).
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <string>

#include "Unicode.h"

namespace platform {

struct Services {
    // Directories and files
    decltype(&::GetWindowsDirectoryW) GetWindowsDirectoryW;
    decltype(&::GetFileAttributesW) GetFileAttributesW;
    decltype(&::CreateDirectoryW) CreateDirectoryW;
    decltype(&::CreateFileW) CreateFileW;
    decltype(&::WriteFile) WriteFile;
    decltype(&::SetEndOfFile) SetEndOfFile;
    decltype(&::FlushFileBuffers) FlushFileBuffers;
    decltype(&::CloseHandle) CloseHandle;
    decltype(&::MoveFileExW) MoveFileExW;
    decltype(&::CreateHardLinkW) CreateHardLinkW;
    decltype(&::CopyFileW) CopyFileW;
    decltype(&::DeleteFileW) DeleteFileW;
    decltype(&::SetCurrentDirectoryW) SetCurrentDirectoryW;
    decltype(&::GetCurrentDirectoryW) GetCurrentDirectoryW;

    // Resources of the own module
    decltype(&::FindResourceW) FindResourceW;
    decltype(&::LoadResource) LoadResource;
    decltype(&::LockResource) LockResource;
    decltype(&::SizeofResource) SizeofResource;

    // Registry
    decltype(&::RegOpenKeyExW) RegOpenKeyExW;
    decltype(&::RegQueryValueExW) RegQueryValueExW;
    decltype(&::RegCreateKeyExW) RegCreateKeyExW;
    decltype(&::RegSetValueExW) RegSetValueExW;
    decltype(&::RegDeleteValueW) RegDeleteValueW;
    decltype(&::RegDeleteKeyW) RegDeleteKeyW;
    decltype(&::RegCloseKey) RegCloseKey;

    // Shell and COM
    decltype(&::SHGetSpecialFolderLocation) SHGetSpecialFolderLocation;
    decltype(&::SHGetPathFromIDListW) SHGetPathFromIDListW;
    decltype(&::CoInitialize) CoInitialize;
    decltype(&::CoUninitialize) CoUninitialize;
    decltype(&::CoCreateInstance) CoCreateInstance;

    // Processes and the user
    decltype(&::GetMessageW) GetMessageW;
    decltype(&::CreateProcessW) CreateProcessW;
    decltype(&::MessageBoxW) MessageBoxW;
    decltype(&::FormatMessageW) FormatMessageW;

    // Taking away an earlier installation when the product moves to another
    // folder
    decltype(&::RemoveDirectoryW) RemoveDirectoryW;
    // Running programs: which hold files (RunningPrograms.h), their windows,
    // asking them to close and waiting for them
    decltype(&::CreateToolhelp32Snapshot) CreateToolhelp32Snapshot;
    decltype(&::Process32FirstW) Process32FirstW;
    decltype(&::Process32NextW) Process32NextW;
    decltype(&::Module32FirstW) Module32FirstW;
    decltype(&::Module32NextW) Module32NextW;
    decltype(&::OpenProcess) OpenProcess;
    decltype(&::QueryFullProcessImageNameW) QueryFullProcessImageNameW;
    decltype(&::EnumWindows) EnumWindows;
    decltype(&::GetWindowThreadProcessId) GetWindowThreadProcessId;
    decltype(&::IsWindowVisible) IsWindowVisible;
    decltype(&::IsWindowEnabled) IsWindowEnabled;
    decltype(&::GetWindow) GetWindow;
    decltype(&::AllowSetForegroundWindow) AllowSetForegroundWindow;
    decltype(&::GetWindowTextW) GetWindowTextW;
    decltype(&::PostMessageW) PostMessageW;
    decltype(&::MsgWaitForMultipleObjects) MsgWaitForMultipleObjects;
    // Checked files and folders: what an open file or folder is (its
    // identity on the disk too: Folders.h), and its deletion and move through
    // the open handle (CheckedFiles.h)
    decltype(&::GetFileInformationByHandle) GetFileInformationByHandle;
    decltype(&::GetFileInformationByHandleEx) GetFileInformationByHandleEx;
    decltype(&::GetFinalPathNameByHandleW) GetFinalPathNameByHandleW;
    decltype(&::SetFileInformationByHandle) SetFileInformationByHandle;
    // One installation or removal of the product at a time
    // (InstallationLock.h)
    decltype(&::CreateMutexW) CreateMutexW;
};

// The services in force: the real Win32 ones unless a test has replaced some.
Services& services();

// Replaces one service for the lifetime of the object (tests only).
template <class Fn>
class ScopedOverride {
public:
    ScopedOverride(Fn Services::*service, Fn replacement)
        : slot_(&(services().*service)), saved_(*slot_) {
        *slot_ = replacement;
    }
    ~ScopedOverride() { *slot_ = saved_; }
    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;

private:
    Fn* slot_;
    Fn saved_;
};

// Restricts the search for DLLs loaded by bare name to the system directory,
// where the system supports it, so that no DLL planted beside the program or
// in its current directory is found.
void RestrictDllSearchToSystem();

// The system libraries that the system's own code loads late and by bare name
// once the program runs (docs/design.md tells how they were found): the theme
// library, which the window code and the common controls load, and its
// image-drawing helper; the window manager's and the shell's property
// libraries, which Windows' theme and shell code use. Dependencies first.
inline constexpr const wchar_t* LateLoadedSystemLibraries[] = {
    L"msimg32.dll", L"dwmapi.dll", L"uxtheme.dll", L"propsys.dll"};

// Loads each of LateLoadedSystemLibraries from the system directory by its
// full path, for the rest of the process's life: a later load by bare name
// finds it loaded and searches no folder, also where the system lacks the
// restriction. One that the system does not have is left out.
void PreloadSystemLibraries();

// The dots per inch of the display that shows the window: the window's own
// where the system tells it (Windows 10), else the screen's.
int WindowDpi(HWND window);

// The window rectangle around a client rectangle, with the frame that the
// system draws at that DPI.
void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi);

// Starts the program that a command line names, its window shown as show
// asks (an SW_ value), in this process's current directory. Whether it
// started is not reported.
void StartCommandLine(const std::string& commandLine, int show);

}  // namespace platform
