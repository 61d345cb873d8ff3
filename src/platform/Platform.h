// The Windows services the installer relies on, reached through one table so
// that a test can replace a single service for a scope and inject faults that
// the real system cannot produce on demand.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shlobj.h>

namespace platform {

struct Services {
    // Directories and files
    decltype(&::GetWindowsDirectoryA) GetWindowsDirectoryA;
    decltype(&::GetFileAttributesA) GetFileAttributesA;
    decltype(&::CreateDirectoryA) CreateDirectoryA;
    decltype(&::CreateFileA) CreateFileA;
    decltype(&::WriteFile) WriteFile;
    decltype(&::CloseHandle) CloseHandle;
    decltype(&::SetCurrentDirectoryA) SetCurrentDirectoryA;
    decltype(&::GetCurrentDirectoryA) GetCurrentDirectoryA;

    // Resources of the own module
    decltype(&::FindResourceA) FindResourceA;
    decltype(&::LoadResource) LoadResource;
    decltype(&::LockResource) LockResource;
    decltype(&::SizeofResource) SizeofResource;

    // Registry
    decltype(&::RegCreateKeyExA) RegCreateKeyExA;
    decltype(&::RegSetValueExA) RegSetValueExA;
    decltype(&::RegCloseKey) RegCloseKey;

    // Shell and COM
    decltype(&::SHGetSpecialFolderLocation) SHGetSpecialFolderLocation;
    decltype(&::SHGetPathFromIDListA) SHGetPathFromIDListA;
    decltype(&::CoInitialize) CoInitialize;
    decltype(&::CoUninitialize) CoUninitialize;
    decltype(&::CoCreateInstance) CoCreateInstance;

    // Processes and the user
    decltype(&::GetMessageA) GetMessageA;
    decltype(&::WinExec) WinExec;
    decltype(&::MessageBoxA) MessageBoxA;
    decltype(&::FormatMessageA) FormatMessageA;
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

// Restricts DLL loading to the system directory, where the system supports it,
// so that no DLL planted beside the program is ever loaded.
void RestrictDllSearchToSystem();

}  // namespace platform
