#include "Platform.h"

namespace platform {

Services& services() {
    static Services current = {
        ::GetWindowsDirectoryW,
        ::GetFileAttributesW,
        ::CreateDirectoryW,
        ::CreateFileW,
        ::WriteFile,
        ::CloseHandle,
        ::SetCurrentDirectoryW,
        ::GetCurrentDirectoryW,
        ::FindResourceW,
        ::LoadResource,
        ::LockResource,
        ::SizeofResource,
        ::RegCreateKeyExW,
        ::RegSetValueExW,
        ::RegCloseKey,
        ::SHGetSpecialFolderLocation,
        ::SHGetPathFromIDListW,
        ::CoInitialize,
        ::CoUninitialize,
        ::CoCreateInstance,
        ::GetMessageW,
        ::CreateProcessW,
        ::MessageBoxW,
        ::FormatMessageW,
    };
    return current;
}

void RestrictDllSearchToSystem() {
    using SetDirsFn = BOOL(WINAPI*)(DWORD);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto setDirs = reinterpret_cast<SetDirsFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (setDirs) setDirs(LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetDllDirectoryW(L"");
}

void StartCommandLine(const std::string& commandLine, int show) {
    WideText command = Wide(commandLine);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show);
    PROCESS_INFORMATION started = {};
    if (!services().CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &started))
        return;
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
}

}  // namespace platform
