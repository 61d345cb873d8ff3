/*
 * Keeps the single table of system calls that callers reach through services(), and holds helpers
 * for loading DLLs, reading display scaling and starting programs. Functions that an older system
 * may lack are looked up by name at run time, each with a fallback or simply skipped. Both DLL
 * helpers act on the whole process, so they protect only the loads that come after them.
 */
#include "Platform.h"

namespace platform {

Services& services() {
    // The entries are matched to the members of Services by position alone, so the two orders must
    // stay the same. Swapping neighbours of one type, such as IsWindowVisible and IsWindowEnabled,
    // would still compile. The table is filled on the first call.
    static Services current = {
        ::GetWindowsDirectoryW,
        ::GetFileAttributesW,
        ::CreateDirectoryW,
        ::CreateFileW,
        ::WriteFile,
        ::SetEndOfFile,
        ::FlushFileBuffers,
        ::CloseHandle,
        ::MoveFileExW,
        ::CreateHardLinkW,
        ::CopyFileW,
        ::DeleteFileW,
        ::SetCurrentDirectoryW,
        ::GetCurrentDirectoryW,
        ::FindResourceW,
        ::LoadResource,
        ::LockResource,
        ::SizeofResource,
        ::RegOpenKeyExW,
        ::RegQueryValueExW,
        ::RegCreateKeyExW,
        ::RegSetValueExW,
        ::RegDeleteValueW,
        ::RegDeleteKeyW,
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
        ::RemoveDirectoryW,
        ::CreateToolhelp32Snapshot,
        ::Process32FirstW,
        ::Process32NextW,
        ::Module32FirstW,
        ::Module32NextW,
        ::OpenProcess,
        ::QueryFullProcessImageNameW,
        ::EnumWindows,
        ::GetWindowThreadProcessId,
        ::IsWindowVisible,
        ::IsWindowEnabled,
        ::GetWindow,
        ::AllowSetForegroundWindow,
        ::GetWindowTextW,
        ::PostMessageW,
        ::MsgWaitForMultipleObjects,
        ::GetFileInformationByHandle,
        ::GetFileInformationByHandleEx,
        ::GetFinalPathNameByHandleW,
        ::SetFileInformationByHandle,
        ::CreateMutexW,
    };
    // Returned by reference: ScopedOverride writes into this very table, and a copy would not show
    // its replacement.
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

void PreloadSystemLibraries() {
    wchar_t path[MAX_PATH];
    const UINT folderLength = GetSystemDirectoryW(path, MAX_PATH);
    // Zero means failure; a value of MAX_PATH or more means that the buffer was too small and
    // holds no usable path.
    if (folderLength == 0 || folderLength >= MAX_PATH) return;
    path[folderLength] = L'\\';
    wchar_t* const name = path + folderLength + 1;
    // Room for the library's name with its terminator. A folder of 19 characters leaves 260 - 19 -
    // 1 = 240, so a name may have up to 239; one of 259 leaves 0 and every library is skipped.
    const int room = MAX_PATH - static_cast<int>(folderLength) - 1;
    for (const wchar_t* library : LateLoadedSystemLibraries) {
        if (lstrlenW(library) >= room) continue;
        lstrcpyW(name, library);
        // Never freed. The library's own dependencies come from its folder
        // and the system folder alone; where the system lacks those flags,
        // from its folder first.
        if (!LoadLibraryExW(path, nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32) &&
            GetLastError() == ERROR_INVALID_PARAMETER)
            LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
}

namespace {

// A function of user32 that older systems lack; null there.
template <class Fn>
Fn User32Function(const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

}  // namespace

int WindowDpi(HWND window) {
    // Looked up once, on the first call; a null result is kept as well.
    static const auto dpiForWindow = User32Function<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
    if (dpiForWindow) return static_cast<int>(dpiForWindow(window));
    HDC screen = GetDC(nullptr);
    // One value for the whole screen, whichever window was asked about; 96 stands for 100%
    // scaling.
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi) {
    static const auto adjustForDpi =
        User32Function<BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
    // The fallback also serves when the call fails, and it takes no account of dpi. FALSE means
    // that the window has no menu bar.
    if (!adjustForDpi || !adjustForDpi(&rect, style, FALSE, exStyle, static_cast<UINT>(dpi)))
        AdjustWindowRectEx(&rect, style, FALSE, exStyle);
}

void StartCommandLine(const std::string& commandLine, int show) {
    // CreateProcessW may write into the command line, so it needs a buffer of its own that can be
    // changed.
    WideText command = Wide(commandLine);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show);
    PROCESS_INFORMATION started = {};
    // With no application name given, the program is the first part of the command line, so a path
    // with spaces must be in quotes.
    if (!services().CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &started))
        return;
    // Closing the handles does not end the program; it only gives up this process's hold on it.
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
}

}  // namespace platform
