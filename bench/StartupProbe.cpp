// Times the start of two setup programs as a user meets it, on a machine where
// the product is installed: from the process's creation until its setup
// window is visible.
//
//   startup_probe RUNS DEST PROGRAM_A PROGRAM_B
//
// First makes the product installed in DEST as an install leaves it for the
// next start to find: its main program there, InstallDir recorded under the
// product's key, a shortcut to it in each of the three folders (real shell
// links, which the start reads to tick its boxes). Then starts A and B
// in turn, RUNS times each (A B A B ...); each start is timed until a visible
// window of the process has the setup window's title, which is then closed,
// and the process awaited. Prints a line "A|B MILLISECONDS" per start.
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Product.h"

namespace {

const wchar_t* const SetupTitle = L"" PRODUCT_NAME " Instalation";

struct Search {
    DWORD process;
    HWND found;
};

BOOL CALLBACK FindSetupWindow(HWND window, LPARAM lParam) {
    auto& search = *reinterpret_cast<Search*>(lParam);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t title[64] = {};
    if (process != search.process || !IsWindowVisible(window) || !GetWindowTextW(window, title, 64) ||
        lstrcmpW(title, SetupTitle) != 0)
        return TRUE;
    search.found = window;
    return FALSE;
}

bool WriteFileText(const std::wstring& path, const char* text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool whole = WriteFile(file, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
    CloseHandle(file);
    return whole;
}

bool RecordInstallDir(const std::wstring& dest) {
    HKEY key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"" PRODUCT_REG_KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const LONG result = RegSetValueExW(key, L"InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(dest.c_str()),
                                       static_cast<DWORD>((dest.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

// A shell link at path that starts target.
bool WriteLink(const std::wstring& path, const std::wstring& target) {
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    bool saved = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                            reinterpret_cast<void**>(&link))) &&
                 SUCCEEDED(link->SetPath(target.c_str())) &&
                 SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
                 SUCCEEDED(file->Save(path.c_str(), TRUE));
    if (file) file->Release();
    if (link) link->Release();
    return saved;
}

bool MakeInstalled(const std::wstring& dest) {
    const int made = SHCreateDirectoryExW(nullptr, dest.c_str(), nullptr);
    if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS) return false;
    const std::wstring mainExe = dest + L"\\" MAIN_EXE_NAME;
    if (!WriteFileText(mainExe, "MZ") || !RecordInstallDir(dest)) return false;
    for (int folderId : {CSIDL_STARTUP, CSIDL_STARTMENU, CSIDL_DESKTOP}) {
        wchar_t folder[MAX_PATH] = {};
        if (FAILED(SHGetFolderPathW(nullptr, folderId, nullptr, SHGFP_TYPE_CURRENT, folder)) ||
            !WriteLink(std::wstring(folder) + L"\\" PRODUCT_NAME ".lnk", mainExe))
            return false;
    }
    return true;
}

// Milliseconds from the start of the program until its setup window shows;
// negative when it does not within a minute.
double TimeStart(const wchar_t* program) {
    std::wstring commandLine = L"\"" + std::wstring(program) + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    LARGE_INTEGER frequency, begin, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&begin);
    if (!CreateProcessW(program, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
        return -1;
    Search search = {started.dwProcessId, nullptr};
    double elapsed = 0;
    while (!search.found && elapsed < 60000) {
        EnumWindows(FindSetupWindow, reinterpret_cast<LPARAM>(&search));
        QueryPerformanceCounter(&now);
        elapsed = 1000.0 * static_cast<double>(now.QuadPart - begin.QuadPart) / static_cast<double>(frequency.QuadPart);
        if (!search.found) Sleep(1);
    }
    if (search.found) PostMessageW(search.found, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(started.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(started.hProcess, 1);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return search.found ? elapsed : -1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: startup_probe RUNS DEST PROGRAM_A PROGRAM_B\n");
        return 2;
    }
    const HRESULT com = CoInitialize(nullptr);
    const bool installed = MakeInstalled(argv[2]);
    if (SUCCEEDED(com)) CoUninitialize();
    if (!installed) {
        std::fprintf(stderr, "cannot make the product installed\n");
        return 1;
    }
    const int runs = std::wcstol(argv[1], nullptr, 10);
    for (int run = 0; run < runs; ++run) {
        for (int side = 0; side < 2; ++side) {
            const double elapsed = TimeStart(argv[3 + side]);
            if (elapsed < 0) {
                std::fprintf(stderr, "%c: no setup window\n", "AB"[side]);
                return 1;
            }
            std::printf("%c %.1f\n", "AB"[side], elapsed);
            std::fflush(stdout);
        }
    }
    return 0;
}
