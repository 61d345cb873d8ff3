// The end-to-end tests' view of the Windows desktop, as an accessibility tool
// and a program launcher would have it: it starts programs, finds their
// windows by process and title, reads what the windows show, reads the
// registry and the shell folders. Texts go in and out as UTF-8.
//
//   wintool serve          answers requests from stdin, one a line: a tag of
//                          the caller's, the request and its fields, separated
//                          by tabs; each answer is its output lines, then a
//                          line "\x1e<tag> <status>"
//   wintool REQUEST...     answers one request; the status is the exit code
//
// Requests (PID is a Windows process id, 0 for any process; a window is a
// visible top-level window with a size, the title and that process):
//   start DIR PROGRAM [ARGS...]  starts a program in DIR; prints its PID
//   exitcode PID                 prints the exit code of a program started so,
//                                status 1 while it runs
//   kill PID                     ends a program started so
//   visible PID TITLE            status 0 when the window exists
//   dump PID TITLE               one line per control: class|text|flags
//   focus PID TITLE              the text of the control that has the focus
//   rect PID TITLE TEXT          screen rectangle "x y w h" of the control TEXT
//   clientrect PID TITLE TEXT    the same of the control's client area, inside
//                                its border
//   drawn PID TITLE TEXT FACE HEIGHT NAME
//                                status 0 when the screen shows NAME in the
//                                client area of the control TEXT as the face
//                                FACE draws it at that font height (a
//                                CreateFont height): its letters, not boxes
//                                or bars
//   close PID TITLE              asks the window to close, as its close box does
//   taskbar-close PID TITLE      asks the window with a taskbar button titled
//                                TITLE to close, as the taskbar's Close does
//   items PID TITLE              the items of the window's list box, a line each
//   client PID TITLE             the size "w h" of the window's client area
//   xwindow PID TITLE            the X window that shows the window
//   foreground                   "XWINDOW PID TITLE" of the window that takes
//                                the keyboard input
//   chars TEXT                   types TEXT into the focused control of the
//                                foreground window as a keyboard delivers what
//                                it has no key for: a WM_CHAR per UTF-16 unit
//   reg KEY NAME                 a string value (KEY begins HKLM\ or HKCU\; the
//                                32-bit programs' view when the environment
//                                has WINTOOL_REGISTRY_VIEW=32; HKLM64\ is the
//                                64-bit programs' view in any case)
//   regdword KEY NAME            a REG_DWORD value, in decimal
//   regkey KEY                   status 0 when the key exists
//   regset KEY NAME VALUE        writes a string value, creating the key
//   regsetdword KEY NAME VALUE   writes a REG_DWORD value (decimal), creating
//                                the key
//   regdelete KEY                deletes a key with everything below it
//   regtree KEY                  every key and value below KEY, a line each,
//                                sorted: the key's path below KEY, then for a
//                                value "|NAME|" and its data (a REG_SZ value's
//                                text, "dword:N", or its type's number)
//   regmove KEY NEWKEY           moves a key with everything below it
//   folder CSIDL                 the path of a shell special folder
//   link PATH                    the target of a shell link, from its item list
//   openlink PATH                starts a shell link's target as the shell
//   makelink LINK TARGET         writes a shell link that starts TARGET
//                                does; prints its PID, as start does
//   parent IMAGE                 the file name of the program that started
//                                the running program IMAGE (a file name)
//   hold PATH, release PATH      keeps a file open, shared with nobody
//   scan DIR PATTERN MS LOG      runs until it is ended (start it with start):
//                                as a virus scanner or an indexer reads each
//                                new file, opens each file of DIR whose name
//                                matches PATTERN as soon as it can, for
//                                reading and shared for reading only, holds
//                                it MS milliseconds and writes its name as a
//                                line to the file LOG; a name once while it
//                                stays in DIR
//   stubborn LIBRARY TITLE       runs until it is ended (start it with start):
//                                loads LIBRARY and shows a window titled
//                                TITLE that refuses every request to close,
//                                as a program busy or with unsaved work may
//   dacl PATH                    the permissions of a file or folder, as
//                                security descriptor text (SDDL)
//   payload PROGRAM STREAM COPY  copies a program that carries a payload, with
//                                the bytes of the file STREAM as its payload
//                                resource instead
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DrawnText.h"

namespace {

using Args = std::vector<std::string>;

std::wstring Wide(const std::string& text) {
    int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    return wide;
}

std::string Utf8(const std::wstring& wide) {
    int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                     nullptr);
    std::string text(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &text[0], length, nullptr, nullptr);
    return text;
}

void Print(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

int Fail(const std::string& what) {
    std::fprintf(stderr, "wintool: %s\n", what.c_str());
    return 2;
}

// ---------------------------------------------------------------- windows

struct WindowSearch {
    DWORD pid;
    std::wstring title;
    bool (*accepts)(HWND);
    HWND found;
};

DWORD ProcessOf(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return pid;
}

std::wstring TitleOf(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

BOOL CALLBACK MatchTopLevel(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<WindowSearch*>(parameter);
    if (!IsWindowVisible(window) || TitleOf(window) != search->title) return TRUE;
    if (search->pid != 0 && ProcessOf(window) != search->pid) return TRUE;
    if (!search->accepts(window)) return TRUE;
    search->found = window;
    return FALSE;
}

// A window the user sees: the application's own window is visible but has no
// size.
bool HasSize(HWND window) {
    RECT box;
    return GetWindowRect(window, &box) && !IsRectEmpty(&box);
}

// The taskbar shows a button for each visible top-level window that has no
// owner and is no tool window, whatever its size.
bool HasTaskbarButton(HWND window) {
    return !GetWindow(window, GW_OWNER) && !(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
}

HWND FindTopLevel(const std::string& pid, const std::string& title, bool (*accepts)(HWND) = HasSize) {
    WindowSearch search{static_cast<DWORD>(std::stoul(pid)), Wide(title), accepts, nullptr};
    EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM parameter) {
    reinterpret_cast<std::vector<HWND>*>(parameter)->push_back(window);
    return TRUE;
}

std::vector<HWND> Controls(HWND top) {
    std::vector<HWND> result;
    EnumChildWindows(top, CollectWindow, reinterpret_cast<LPARAM>(&result));
    return result;
}

// Asks the control itself: an edit's text is not the window caption that
// GetWindowText reads across processes.
std::string TextOf(HWND window) {
    wchar_t text[1024] = {};
    DWORD_PTR length = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, &length);
    return Utf8(text);
}

std::string ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return Utf8(name);
}

HWND FocusOf(HWND top) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(top, nullptr), &info);
    return info.hwndFocus;
}

std::string Flags(HWND window, HWND focus) {
    std::string flags;
    const bool button = ClassOf(window) == "Button";
    if (button && SendMessageW(window, BM_GETCHECK, 0, 0) == BST_CHECKED) flags += " checked";
    if (button && (GetWindowLongW(window, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) flags += " default";
    if (window == focus) flags += " focused";
    if (!IsWindowEnabled(window)) flags += " disabled";
    if (!IsWindowVisible(window)) flags += " hidden";
    return flags;
}

// The X window in which Wine shows a top-level window; 0 when there is none.
unsigned long XWindowOf(HWND window) {
    return static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(GetPropW(window, L"__wine_x11_whole_window")));
}

int Dump(HWND top) {
    HWND focus = FocusOf(top);
    for (HWND control : Controls(top))
        Print(ClassOf(control) + "|" + TextOf(control) + "|" + Flags(control, focus));
    return 0;
}

int Rect(HWND top, const std::string& text, bool client) {
    for (HWND control : Controls(top)) {
        if (TextOf(control) != text) continue;
        RECT box;
        if (client) {
            GetClientRect(control, &box);
            MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&box), 2);
        } else {
            GetWindowRect(control, &box);
        }
        std::printf("%ld %ld %ld %ld\n", box.left, box.top, box.right - box.left, box.bottom - box.top);
        return 0;
    }
    return Fail("no control with the text " + text);
}

int Drawn(HWND top, const std::string& text, const std::string& face, int height, const std::string& name) {
    for (HWND control : Controls(top)) {
        if (TextOf(control) != text) continue;
        RECT client;
        GetClientRect(control, &client);
        MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&client), 2);
        HDC screen = GetDC(nullptr);
        const drawn_text::Picture shown = drawn_text::Capture(screen, client);
        ReleaseDC(nullptr, screen);
        HFONT font = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, Wide(face).c_str());
        const drawn_text::Picture letters = drawn_text::Render(font, Wide(name));
        DeleteObject(font);
        return drawn_text::Holds(shown, letters) ? 0 : Fail(text + " does not show " + name + " in " + face);
    }
    return Fail("no control with the text " + text);
}

int Items(HWND top) {
    for (HWND control : Controls(top)) {
        if (ClassOf(control) != "ListBox") continue;
        const LRESULT count = SendMessageW(control, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            std::wstring text(static_cast<size_t>(SendMessageW(control, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
            SendMessageW(control, LB_GETTEXT, i, reinterpret_cast<LPARAM>(&text[0]));
            Print(Utf8(text.c_str()));
        }
        return 0;
    }
    return Fail("no list box");
}

int TypeCharacters(const Args& args) {
    if (args.size() != 1) return Fail("chars: TEXT expected");
    HWND foreground = GetForegroundWindow();
    HWND focus = foreground ? FocusOf(foreground) : nullptr;
    if (!focus) return Fail("chars: no control has the keyboard focus");
    for (wchar_t unit : Wide(args[0])) PostMessageW(focus, WM_CHAR, unit, 1);
    return 0;
}

int Foreground() {
    HWND window = GetForegroundWindow();
    if (!window) return 1;
    std::printf("%lu %lu ", XWindowOf(window), ProcessOf(window));
    Print(Utf8(TitleOf(window)));
    return 0;
}

// Requests about one window: PID TITLE [MORE].
int WindowRequest(const std::string& request, const Args& args) {
    if (args.size() < 2) return Fail(request + ": PID and TITLE expected");
    if (request == "taskbar-close") {
        HWND window = FindTopLevel(args[0], args[1], HasTaskbarButton);
        return window && PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0) ? 0 : 1;
    }
    HWND top = FindTopLevel(args[0], args[1]);
    if (request == "visible") return top ? 0 : 1;
    if (!top) return Fail("no visible window titled " + args[1]);
    if (request == "dump") return Dump(top);
    if (request == "items") return Items(top);
    if (request == "client") {
        RECT client;
        GetClientRect(top, &client);
        std::printf("%ld %ld\n", client.right, client.bottom);
        return 0;
    }
    if (request == "focus") {
        HWND focus = FocusOf(top);
        Print(focus ? TextOf(focus) : "");
        return 0;
    }
    if (request == "rect" && args.size() == 3) return Rect(top, args[2], false);
    if (request == "clientrect" && args.size() == 3) return Rect(top, args[2], true);
    if (request == "drawn" && args.size() == 6) return Drawn(top, args[2], args[3], std::atoi(args[4].c_str()), args[5]);
    if (request == "close") return PostMessageW(top, WM_SYSCOMMAND, SC_CLOSE, 0) ? 0 : 1;
    if (request == "xwindow") {
        std::printf("%lu\n", XWindowOf(top));
        return 0;
    }
    return Fail("unknown request " + request);
}

// ---------------------------------------------------------------- programs

std::map<DWORD, HANDLE> startedPrograms;

// One command-line argument as the program's runtime splits it back: quoted
// when it holds a blank or a quote, the quotes and the backslashes before them
// escaped.
std::wstring Argument(const std::string& text) {
    const std::wstring wide = Wide(text);
    if (!wide.empty() && wide.find_first_of(L" \t\"") == std::wstring::npos) return wide;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : wide) {
        if (c == L'"') quoted.append(backslashes + 1, L'\\');
        backslashes = c == L'\\' ? backslashes + 1 : 0;
        quoted += c;
    }
    quoted.append(backslashes, L'\\');
    return quoted + L"\"";
}

int Start(const Args& args) {
    if (args.size() < 2) return Fail("start: DIR and PROGRAM expected");
    std::wstring commandLine = Argument(args[1]);
    for (size_t i = 2; i < args.size(); ++i) commandLine += L" " + Argument(args[i]);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // Now and then Wine fails a start on its own side (ERROR_INTERNAL_ERROR)
    // before the program runs at all: that start is tried again.
    for (int attempt = 1;; ++attempt) {
        if (CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, Wide(args[0]).c_str(),
                           &startup, &process))
            break;
        const DWORD error = GetLastError();
        if (error != ERROR_INTERNAL_ERROR || attempt == 3)
            return Fail("cannot start " + args[1] + " (error " + std::to_string(error) + ")");
        std::fprintf(stderr, "wintool: starting %s again after error %lu\n", args[1].c_str(), error);
        Sleep(500);
    }
    CloseHandle(process.hThread);
    startedPrograms[process.dwProcessId] = process.hProcess;
    std::printf("%lu\n", process.dwProcessId);
    return 0;
}

HANDLE StartedProcess(const Args& args) {
    if (args.empty()) return nullptr;
    auto found = startedPrograms.find(static_cast<DWORD>(std::stoul(args[0])));
    return found == startedPrograms.end() ? nullptr : found->second;
}

int ExitCode(const Args& args) {
    HANDLE process = StartedProcess(args);
    if (!process) return Fail("exitcode: not a program started here");
    DWORD code = 0;
    if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0 || !GetExitCodeProcess(process, &code)) return 1;
    std::printf("%lu\n", code);
    return 0;
}

// The running processes, by id: their file names and their parents' ids.
std::map<DWORD, PROCESSENTRY32W> RunningProcesses() {
    std::map<DWORD, PROCESSENTRY32W> processes;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return processes;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        processes[entry.th32ProcessID] = entry;
    CloseHandle(snapshot);
    return processes;
}

int Parent(const Args& args) {
    if (args.size() != 1) return Fail("parent: IMAGE expected");
    const auto processes = RunningProcesses();
    for (const auto& process : processes) {
        if (lstrcmpiW(process.second.szExeFile, Wide(args[0]).c_str()) != 0) continue;
        auto parent = processes.find(process.second.th32ParentProcessID);
        Print(parent == processes.end() ? "(ended)" : Utf8(parent->second.szExeFile));
        return 0;
    }
    return 1;
}

int Kill(const Args& args) {
    HANDLE process = StartedProcess(args);
    if (!process) return Fail("kill: not a program started here");
    TerminateProcess(process, 1);
    WaitForSingleObject(process, 5000);
    CloseHandle(process);
    startedPrograms.erase(static_cast<DWORD>(std::stoul(args[0])));
    return 0;
}

// ---------------------------------------------------------------- files, registry, folders

std::map<std::string, HANDLE> held;

int Hold(const Args& args) {
    if (args.size() != 1) return Fail("hold: PATH expected");
    HANDLE file = CreateFileW(Wide(args[0]).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Fail("cannot open " + args[0]);
    held[args[0]] = file;
    return 0;
}

int Release(const Args& args) {
    auto found = args.size() == 1 ? held.find(args[0]) : held.end();
    if (found == held.end()) return Fail("release: not held");
    CloseHandle(found->second);
    held.erase(found);
    return 0;
}

// The names of the files of a folder that match a pattern.
std::set<std::wstring> MatchingFiles(const std::wstring& folder, const std::wstring& pattern) {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((folder + L"\\" + pattern).c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.insert(entry.cFileName);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return names;
}

// Opens a file as a scanner reads it: for reading, shared for reading only.
HANDLE OpenToScan(const std::wstring& path) {
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

// Forgets the files read that are gone, so that a file made again under such
// a name is read again.
void ForgetGoneFiles(std::set<std::wstring>& scanned, const std::set<std::wstring>& present) {
    for (auto name = scanned.begin(); name != scanned.end();)
        name = present.count(*name) ? std::next(name) : scanned.erase(name);
}

std::set<std::wstring> UnreadFiles(const std::set<std::wstring>& present, const std::set<std::wstring>& scanned) {
    std::set<std::wstring> unread;
    for (const std::wstring& name : present)
        if (!scanned.count(name)) unread.insert(name);
    return unread;
}

// Closes the files held for their time: a file, and when to let it go.
void LetGoOfDueFiles(std::vector<std::pair<HANDLE, ULONGLONG>>& holding) {
    for (auto held = holding.begin(); held != holding.end();) {
        if (held->second > GetTickCount64()) {
            ++held;
            continue;
        }
        CloseHandle(held->first);
        held = holding.erase(held);
    }
}

// Only the matching names are looked at, never opened otherwise: an open
// file, even one shared for deleting, cannot be replaced by a move. A file
// seen while its writer still holds it is tried again and again, only
// yielding the processor, as a scanner told of each close would read it at
// once: the installer moves a closed file within milliseconds.
int Scan(const Args& args) {
    if (args.size() != 4) return Fail("scan: DIR, PATTERN, MS and LOG expected");
    const std::wstring folder = Wide(args[0]), pattern = Wide(args[1]);
    const ULONGLONG holdFor = std::stoull(args[2]);
    HANDLE log = CreateFileW(Wide(args[3]).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0,
                             nullptr);
    if (log == INVALID_HANDLE_VALUE) return Fail("cannot open " + args[3]);
    std::set<std::wstring> scanned, waiting;  // held once already; seen, not yet opened
    std::vector<std::pair<HANDLE, ULONGLONG>> holding;
    ULONGLONG nextLook = 0;
    for (;;) {
        if (GetTickCount64() >= nextLook) {
            const std::set<std::wstring> present = MatchingFiles(folder, pattern);
            ForgetGoneFiles(scanned, present);
            waiting = UnreadFiles(present, scanned);
            nextLook = GetTickCount64() + 1;
        }
        for (auto name = waiting.begin(); name != waiting.end();) {
            HANDLE file = OpenToScan(folder + L"\\" + *name);
            if (file == INVALID_HANDLE_VALUE) {
                name = GetLastError() == ERROR_FILE_NOT_FOUND ? waiting.erase(name) : std::next(name);
                continue;
            }
            scanned.insert(*name);
            holding.emplace_back(file, GetTickCount64() + holdFor);
            const std::string line = Utf8(*name) + "\n";
            DWORD written;
            WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
            name = waiting.erase(name);
        }
        LetGoOfDueFiles(holding);
        if (waiting.empty())
            Sleep(1);
        else
            SwitchToThread();
    }
}

LRESULT CALLBACK RefuseToClose(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) return 0;
    if (message == WM_QUERYENDSESSION) return FALSE;
    return DefWindowProcW(window, message, wParam, lParam);
}

int Stubborn(const Args& args) {
    if (args.size() != 2) return Fail("stubborn: LIBRARY and TITLE expected");
    if (!LoadLibraryW(Wide(args[0]).c_str())) return Fail("stubborn: cannot load " + args[0]);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = RefuseToClose;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"WintoolStubborn";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowW(L"WintoolStubborn", Wide(args[1]).c_str(), WS_OVERLAPPEDWINDOW, 40, 40, 300, 120,
                                nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!window) return Fail("stubborn: cannot create its window");
    ShowWindow(window, SW_SHOWNOACTIVATE);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}

BOOL CALLBACK TakeLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR found) {
    *reinterpret_cast<WORD*>(found) = language;
    return FALSE;
}

// The language under which a program stores its payload resource (RT_RCDATA
// "SETUPFILES"); false when it has none.
bool PayloadLanguage(const std::string& program, WORD& language) {
    HMODULE module = LoadLibraryExW(Wide(program).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return false;
    language = 0xFFFF;
    EnumResourceLanguagesW(module, RT_RCDATA, L"SETUPFILES", TakeLanguage, reinterpret_cast<LONG_PTR>(&language));
    FreeLibrary(module);
    return language != 0xFFFF;
}

std::string FileBytes(const std::string& path) {
    std::string bytes;
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    bytes.resize(GetFileSize(file, nullptr));
    DWORD read = 0;
    if (!bytes.empty() && (!ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                           read != bytes.size()))
        bytes.clear();
    CloseHandle(file);
    return bytes;
}

int ReplacePayload(const Args& args) {
    if (args.size() != 3) return Fail("payload: PROGRAM, STREAM and COPY expected");
    std::string stream = FileBytes(args[1]);
    if (stream.empty()) return Fail("cannot read " + args[1]);
    WORD language;
    if (!PayloadLanguage(args[0], language)) return Fail(args[0] + " carries no payload");
    if (!CopyFileW(Wide(args[0]).c_str(), Wide(args[2]).c_str(), FALSE)) return Fail("cannot copy " + args[0]);
    HANDLE update = BeginUpdateResourceW(Wide(args[2]).c_str(), FALSE);
    if (!update) return Fail("cannot update the resources of " + args[2]);
    const bool replaced = UpdateResourceW(update, RT_RCDATA, L"SETUPFILES", language, &stream[0],
                                          static_cast<DWORD>(stream.size()));
    if (!EndUpdateResourceW(update, !replaced) || !replaced) return Fail("cannot replace the payload of " + args[2]);
    return 0;
}

// The registry view that the requests see: the one of 32-bit programs when
// WINTOOL_REGISTRY_VIEW is 32 (this tool being a 64-bit program that checks a
// 32-bit one), else this program's own.
REGSAM RegistryView() {
    wchar_t view[8] = {};
    GetEnvironmentVariableW(L"WINTOOL_REGISTRY_VIEW", view, 8);
    return lstrcmpW(view, L"32") == 0 ? KEY_WOW64_32KEY : 0;
}

// The root, the view and the rest of a key path such as "HKLM\Software\X";
// "HKLM64\..." is the 64-bit programs' view whatever the tool's.
bool SplitKey(const std::string& path, HKEY& root, std::wstring& key, REGSAM& view) {
    size_t separator = path.find('\\');
    std::string name = path.substr(0, separator);
    root = name == "HKLM" || name == "HKLM64" ? HKEY_LOCAL_MACHINE : name == "HKCU" ? HKEY_CURRENT_USER : nullptr;
    view = name == "HKLM64" ? KEY_WOW64_64KEY : RegistryView();
    key = separator == std::string::npos ? L"" : Wide(path.substr(separator + 1));
    return root != nullptr;
}

// A key of the registry, closed when the owner goes.
class OpenKey {
public:
    // Opens the key at path, or creates it when create is true.
    OpenKey(const std::string& path, REGSAM access, bool create = false) {
        HKEY root;
        std::wstring key;
        REGSAM view;
        if (!SplitKey(path, root, key, view)) return;
        access |= view;
        result_ = create ? RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, access, nullptr, &key_, nullptr)
                         : RegOpenKeyExW(root, key.c_str(), 0, access, &key_);
    }
    ~OpenKey() {
        if (result_ == ERROR_SUCCESS) RegCloseKey(key_);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    bool Opened() const { return result_ == ERROR_SUCCESS; }
    HKEY Get() const { return key_; }

private:
    HKEY key_ = nullptr;
    LONG result_ = ERROR_INVALID_PARAMETER;
};

int RegistryValue(const Args& args) {
    if (args.size() != 2) return Fail("reg: KEY and NAME expected");
    OpenKey key(args[0], KEY_QUERY_VALUE);
    wchar_t value[4096] = {};
    DWORD size = sizeof value - sizeof(wchar_t);
    if (!key.Opened() ||
        RegGetValueW(key.Get(), nullptr, Wide(args[1]).c_str(), RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return 1;
    Print(Utf8(value));
    return 0;
}

int RegistryNumber(const Args& args) {
    if (args.size() != 2) return Fail("regdword: KEY and NAME expected");
    OpenKey key(args[0], KEY_QUERY_VALUE);
    DWORD value = 0, size = sizeof value;
    if (!key.Opened() ||
        RegGetValueW(key.Get(), nullptr, Wide(args[1]).c_str(), RRF_RT_REG_DWORD, nullptr, &value, &size) !=
            ERROR_SUCCESS)
        return 1;
    Print(std::to_string(value));
    return 0;
}

int RegistryKey(const Args& args) {
    if (args.size() != 1) return Fail("regkey: KEY expected");
    return OpenKey(args[0], KEY_READ).Opened() ? 0 : 1;
}

int SetRegistryValue(const Args& args) {
    if (args.size() != 3) return Fail("regset: KEY, NAME and VALUE expected");
    OpenKey key(args[0], KEY_SET_VALUE, true);
    const std::wstring value = Wide(args[2]);
    return key.Opened() && RegSetValueExW(key.Get(), Wide(args[1]).c_str(), 0, REG_SZ,
                                          reinterpret_cast<const BYTE*>(value.c_str()),
                                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS
               ? 0
               : 1;
}

int SetRegistryNumber(const Args& args) {
    if (args.size() != 3) return Fail("regsetdword: KEY, NAME and VALUE expected");
    OpenKey key(args[0], KEY_SET_VALUE, true);
    const DWORD value = static_cast<DWORD>(std::stoul(args[2]));
    return key.Opened() && RegSetValueExW(key.Get(), Wide(args[1]).c_str(), 0, REG_DWORD,
                                          reinterpret_cast<const BYTE*>(&value), sizeof value) == ERROR_SUCCESS
               ? 0
               : 1;
}

int DeleteRegistryKey(const Args& args) {
    HKEY root;
    std::wstring path;
    REGSAM view;
    if (args.size() != 1 || !SplitKey(args[0], root, path, view) || path.empty()) return Fail("regdelete: KEY expected");
    {
        OpenKey key(args[0], KEY_ALL_ACCESS);
        if (!key.Opened()) return 1;
        RegDeleteTreeW(key.Get(), nullptr);
    }
    return RegDeleteKeyExW(root, path.c_str(), view, 0) == ERROR_SUCCESS
               ? 0
               : Fail("regdelete: cannot delete " + args[0]);
}

// Lines of every key and value below key (path its path below the first),
// as regtree prints them.
void ListTree(HKEY key, const std::string& path, std::vector<std::string>& lines) {
    lines.push_back(path);
    DWORD keys = 0, longestKey = 0, values = 0, longestValue = 0, largestData = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &keys, &longestKey, nullptr, &values, &longestValue,
                         &largestData, nullptr, nullptr) != ERROR_SUCCESS)
        return;
    std::vector<wchar_t> name(std::max(longestKey, longestValue) + 1);
    std::vector<BYTE> data(largestData + sizeof(wchar_t));
    for (DWORD i = 0; i < values; ++i) {
        DWORD nameLength = static_cast<DWORD>(name.size()), type = 0, size = largestData;
        std::fill(data.begin(), data.end(), 0);
        if (RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) {
            lines.push_back(path + "|value " + std::to_string(i) + " cannot be read");
            continue;
        }
        const std::string value = type == REG_SZ ? Utf8(reinterpret_cast<const wchar_t*>(data.data()))
                                  : type == REG_DWORD && size == sizeof(DWORD)
                                      ? "dword:" + std::to_string(*reinterpret_cast<const DWORD*>(data.data()))
                                      : "type " + std::to_string(type);
        lines.push_back(path + "|" + Utf8(name.data()) + "|" + value);
    }
    for (DWORD i = 0; i < keys; ++i) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        HKEY sub;
        if (RegEnumKeyExW(key, i, name.data(), &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
            RegOpenKeyExW(key, name.data(), 0, KEY_READ, &sub) != ERROR_SUCCESS) {
            lines.push_back(path + "|key " + std::to_string(i) + " cannot be read");
            continue;
        }
        ListTree(sub, path + "\\" + Utf8(name.data()), lines);
        RegCloseKey(sub);
    }
}

int RegistryTree(const Args& args) {
    if (args.size() != 1) return Fail("regtree: KEY expected");
    OpenKey key(args[0], KEY_READ);
    if (!key.Opened()) return 1;
    std::vector<std::string> lines;
    ListTree(key.Get(), "", lines);
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines) Print(line);
    return 0;
}

int MoveRegistryKey(const Args& args) {
    if (args.size() != 2) return Fail("regmove: KEY and NEWKEY expected");
    {
        OpenKey from(args[0], KEY_READ);
        OpenKey to(args[1], KEY_ALL_ACCESS, true);
        if (!from.Opened() || !to.Opened() || RegCopyTreeW(from.Get(), nullptr, to.Get()) != ERROR_SUCCESS)
            return Fail("regmove: cannot copy " + args[0]);
    }
    return DeleteRegistryKey({args[0]});
}

// The item list of a shell link file: the link's target as Windows resolves
// it. (Wine's link object gives GetPath from the link information, which it
// writes in the system's code page: lossy for other scripts.)
PIDLIST_ABSOLUTE LinkItems(const std::string& path) {
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    PIDLIST_ABSOLUTE items = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(Wide(path).c_str(), STGM_READ)))
        link->GetIDList(&items);
    if (file) file->Release();
    if (link) link->Release();
    return items;
}

int LinkTarget(const Args& args) {
    if (args.size() != 1) return Fail("link: PATH expected");
    PIDLIST_ABSOLUTE items = LinkItems(args[0]);
    wchar_t target[MAX_PATH] = {};
    const bool found = items && SHGetPathFromIDListW(items, target);
    CoTaskMemFree(items);
    if (!found) return Fail("link: cannot read " + args[0]);
    Print(Utf8(target));
    return 0;
}

// Writes a shell link file that starts a program, as the installer's
// shortcuts do.
int MakeLink(const Args& args) {
    if (args.size() != 2) return Fail("makelink: LINK and TARGET expected");
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    const bool saved = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                                  reinterpret_cast<void**>(&link))) &&
                       SUCCEEDED(link->SetPath(Wide(args[1]).c_str())) &&
                       SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
                       SUCCEEDED(file->Save(Wide(args[0]).c_str(), TRUE));
    if (file) file->Release();
    if (link) link->Release();
    return saved ? 0 : Fail("makelink: cannot write " + args[0]);
}

int OpenLink(const Args& args) {
    if (args.size() != 1) return Fail("openlink: PATH expected");
    PIDLIST_ABSOLUTE items = LinkItems(args[0]);
    SHELLEXECUTEINFOW open = {};
    open.cbSize = sizeof open;
    open.fMask = SEE_MASK_IDLIST | SEE_MASK_NOCLOSEPROCESS;
    open.lpIDList = items;
    open.nShow = SW_SHOWNORMAL;
    const bool started = items && ShellExecuteExW(&open) && open.hProcess;
    CoTaskMemFree(items);
    if (!started) return Fail("openlink: cannot start " + args[0]);
    const DWORD pid = GetProcessId(open.hProcess);
    startedPrograms[pid] = open.hProcess;
    std::printf("%lu\n", pid);
    return 0;
}

int SpecialFolder(const Args& args) {
    if (args.size() != 1) return Fail("folder: CSIDL expected");
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, std::stoi(args[0]), nullptr, SHGFP_TYPE_CURRENT, path))) return 1;
    Print(Utf8(path));
    return 0;
}

int Permissions(const Args& args) {
    if (args.size() != 1) return Fail("dacl: PATH expected");
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PACL dacl = nullptr;
    LPWSTR text = nullptr;
    const bool read =
        GetNamedSecurityInfoW(Wide(args[0]).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              &dacl, nullptr, &descriptor) == ERROR_SUCCESS &&
        ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                             &text, nullptr);
    if (read) Print(Utf8(text));
    LocalFree(text);
    LocalFree(descriptor);
    return read ? 0 : Fail("dacl: cannot read " + args[0]);
}

// ---------------------------------------------------------------- requests

int Answer(const std::string& request, const Args& args) {
    if (request == "start") return Start(args);
    if (request == "exitcode") return ExitCode(args);
    if (request == "kill") return Kill(args);
    if (request == "foreground") return Foreground();
    if (request == "reg") return RegistryValue(args);
    if (request == "regdword") return RegistryNumber(args);
    if (request == "regkey") return RegistryKey(args);
    if (request == "regset") return SetRegistryValue(args);
    if (request == "regsetdword") return SetRegistryNumber(args);
    if (request == "regdelete") return DeleteRegistryKey(args);
    if (request == "regtree") return RegistryTree(args);
    if (request == "regmove") return MoveRegistryKey(args);
    if (request == "folder") return SpecialFolder(args);
    if (request == "hold") return Hold(args);
    if (request == "parent") return Parent(args);
    if (request == "chars") return TypeCharacters(args);
    if (request == "link") return LinkTarget(args);
    if (request == "openlink") return OpenLink(args);
    if (request == "makelink") return MakeLink(args);
    if (request == "release") return Release(args);
    if (request == "scan") return Scan(args);
    if (request == "payload") return ReplacePayload(args);
    if (request == "stubborn") return Stubborn(args);
    if (request == "dacl") return Permissions(args);
    return WindowRequest(request, args);
}

int AnswerSafely(const std::string& request, const Args& args) {
    try {
        return Answer(request, args);
    } catch (const std::exception& error) {
        return Fail(request + ": " + error.what());
    }
}

Args SplitFields(const std::string& line) {
    Args fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

int Serve() {
    std::string line;
    for (int c; (c = std::fgetc(stdin)) != EOF;) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        Args fields = SplitFields(line);
        line.clear();
        const std::string tag = fields.front();
        fields.erase(fields.begin());
        const std::string request = fields.empty() ? std::string() : fields.front();
        if (!fields.empty()) fields.erase(fields.begin());
        const int status = AnswerSafely(request, fields);
        std::printf("\x1e%s %d\n", tag.c_str(), status);
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main() {
    CoInitialize(nullptr);
    // Lines end in LF alone, as the scripts that read them expect.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
    int count = 0;
    wchar_t** wideArgs = CommandLineToArgvW(GetCommandLineW(), &count);
    Args args;
    for (int i = 1; i < count; ++i) args.push_back(Utf8(wideArgs[i]));
    LocalFree(wideArgs);
    if (args.size() == 1 && args[0] == "serve") return Serve();
    if (args.empty()) return Fail("usage: wintool serve | wintool REQUEST ARGS...");
    const std::string request = args.front();
    args.erase(args.begin());
    int status = AnswerSafely(request, args);
    std::fflush(stdout);
    return status;
}
