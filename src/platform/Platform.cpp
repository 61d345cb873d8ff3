#include "Platform.h"

namespace platform {

Services& services() {
    static Services current = {
        ::GetWindowsDirectoryA,
        ::GetFileAttributesA,
        ::CreateDirectoryA,
        ::CreateFileA,
        ::WriteFile,
        ::CloseHandle,
        ::SetCurrentDirectoryA,
        ::GetCurrentDirectoryA,
        ::FindResourceA,
        ::LoadResource,
        ::LockResource,
        ::SizeofResource,
        ::RegCreateKeyExA,
        ::RegSetValueExA,
        ::RegCloseKey,
        ::SHGetSpecialFolderLocation,
        ::SHGetPathFromIDListA,
        ::CoInitialize,
        ::CoUninitialize,
        ::CoCreateInstance,
        ::GetMessageA,
        ::WinExec,
        ::MessageBoxA,
        ::FormatMessageA,
    };
    return current;
}

void RestrictDllSearchToSystem() {
    using SetDirsFn = BOOL(WINAPI*)(DWORD);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    auto setDirs = reinterpret_cast<SetDirsFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (setDirs) setDirs(LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetDllDirectoryA("");
}

}  // namespace platform
