#include "RunningPrograms.h"

#include <algorithm>
#include <map>

#include "Handles.h"
#include "Platform.h"

namespace platform {

namespace {

std::wstring FullPath(const std::wstring& path) {
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return path;
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, &full[0], nullptr);
    if (length == 0 || length >= needed) return path;
    full.resize(length);
    return full;
}

bool IsOneOf(const std::wstring& path, const std::vector<std::wstring>& files) {
    return std::any_of(files.begin(), files.end(), [&path](const std::wstring& file) { return IsSameFile(path, file); });
}

// The full path of a process's main program; empty when it cannot be read.
// Asking for limited information works across 32 and 64 bits.
std::wstring MainProgramOf(DWORD processId) {
    const Services& os = services();
    KernelHandle process(os.OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process.Valid()) return {};
    std::wstring path(32768, L'\0');
    DWORD length = static_cast<DWORD>(path.size());
    if (!os.QueryFullProcessImageNameW(process.Get(), 0, &path[0], &length)) return {};
    path.resize(length);
    return path;
}

// Whether the process has one of the files loaded as a library. A process
// whose modules cannot be listed (a 64-bit one seen from a 32-bit process,
// which cannot load a 32-bit library anyway; one ending meanwhile) has none.
bool LoadsOneOf(DWORD processId, const std::vector<std::wstring>& files) {
    const Services& os = services();
    KernelHandle modules(os.CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, processId));
    if (!modules.Valid()) return false;
    MODULEENTRY32W module = {};
    module.dwSize = sizeof module;
    for (BOOL more = os.Module32FirstW(modules.Get(), &module); more; more = os.Module32NextW(modules.Get(), &module))
        if (IsOneOf(module.szExePath, files)) return true;
    return false;
}

// Processes' window titles, by process id.
using WindowTitleMap = std::map<DWORD, std::wstring>;

// Notes the window's title for its process when it is the process's first
// visible window with one.
BOOL CALLBACK NoteWindowTitle(HWND window, LPARAM titleMap) {
    const Services& os = services();
    DWORD processId = 0;
    os.GetWindowThreadProcessId(window, &processId);
    WindowTitleMap& titles = *reinterpret_cast<WindowTitleMap*>(titleMap);
    if (titles.count(processId) || !os.IsWindowVisible(window)) return TRUE;
    wchar_t title[256];
    if (os.GetWindowTextW(window, title, 256) > 0) titles[processId] = title;
    return TRUE;
}

// Each process's first visible top-level window's title, where it has one.
WindowTitleMap WindowTitles() {
    WindowTitleMap titles;
    services().EnumWindows(NoteWindowTitle, reinterpret_cast<LPARAM>(&titles));
    return titles;
}

// Posts WM_CLOSE to the window when its process is one of the programs.
BOOL CALLBACK AskWindowToClose(HWND window, LPARAM programList) {
    const Services& os = services();
    DWORD processId = 0;
    os.GetWindowThreadProcessId(window, &processId);
    const auto& programs = *reinterpret_cast<const std::vector<RunningProgram>*>(programList);
    if (std::any_of(programs.begin(), programs.end(),
                    [processId](const RunningProgram& program) { return program.processId == processId; }))
        os.PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

std::wstring FileNameOf(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

// Every process of the system but this one, with its main program.
std::vector<RunningProgram> AllOtherProcesses() {
    const Services& os = services();
    std::vector<RunningProgram> programs;
    KernelHandle snapshot(os.CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.Valid()) return programs;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = os.Process32FirstW(snapshot.Get(), &entry); more;
         more = os.Process32NextW(snapshot.Get(), &entry)) {
        if (entry.th32ProcessID == GetCurrentProcessId()) continue;
        std::wstring file = MainProgramOf(entry.th32ProcessID);
        programs.push_back({entry.th32ProcessID, {}, file.empty() ? entry.szExeFile : file});
    }
    return programs;
}

// Shows the busy cursor while the owner lives; the cursor before comes back
// after.
class BusyCursor {
public:
    BusyCursor() : previous_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
    ~BusyCursor() { SetCursor(previous_); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    HCURSOR previous_;
};

struct AwaitedProgram {
    RunningProgram program;
    KernelHandle process;
};

// Answers the messages that other threads have sent to this one, so that a
// program that sends one while it closes does not wait for the installer; the
// posted ones and the user's input stay queued.
void AnswerSentMessages() {
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

}  // namespace

bool IsSameFile(const std::wstring& a, const std::wstring& b) {
    const std::wstring fullA = FullPath(a), fullB = FullPath(b);
    return CompareStringOrdinal(fullA.c_str(), static_cast<int>(fullA.size()), fullB.c_str(),
                                static_cast<int>(fullB.size()), TRUE) == CSTR_EQUAL;
}

std::vector<RunningProgram> FindProgramsUsing(const std::vector<std::wstring>& files) {
    std::vector<RunningProgram> holders;
    for (RunningProgram& program : AllOtherProcesses())
        if (IsOneOf(program.file, files) || LoadsOneOf(program.processId, files)) holders.push_back(program);
    if (holders.empty()) return holders;
    const WindowTitleMap titles = WindowTitles();
    for (RunningProgram& holder : holders) {
        const auto title = titles.find(holder.processId);
        holder.name = title != titles.end() ? title->second : FileNameOf(holder.file);
    }
    return holders;
}

void AskToClose(const std::vector<RunningProgram>& programs) {
    services().EnumWindows(AskWindowToClose, reinterpret_cast<LPARAM>(&programs));
}

std::vector<RunningProgram> WaitForPrograms(const std::vector<RunningProgram>& programs, DWORD milliseconds) {
    const Services& os = services();
    BusyCursor busy;
    std::vector<AwaitedProgram> running;
    for (const RunningProgram& program : programs) {
        KernelHandle process(os.OpenProcess(SYNCHRONIZE, FALSE, program.processId));
        // A process that no longer exists cannot be opened: it has ended.
        if (process.Valid() || GetLastError() != ERROR_INVALID_PARAMETER)
            running.push_back({program, std::move(process)});
    }
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    while (!running.empty()) {
        const ULONGLONG now = GetTickCount64();
        const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
        std::vector<HANDLE> handles;
        for (const AwaitedProgram& awaited : running)
            if (awaited.process.Valid() && handles.size() < MAXIMUM_WAIT_OBJECTS - 1)
                handles.push_back(awaited.process.Get());
        // A process that could not be opened for waiting is waited for as
        // long as the others, then counted as running.
        const DWORD count = static_cast<DWORD>(handles.size());
        const DWORD woken = os.MsgWaitForMultipleObjects(count, handles.data(), FALSE, left, QS_SENDMESSAGE);
        if (woken < WAIT_OBJECT_0 + count) {
            HANDLE ended = handles[woken - WAIT_OBJECT_0];
            running.erase(std::find_if(running.begin(), running.end(),
                                       [ended](const AwaitedProgram& awaited) { return awaited.process.Get() == ended; }));
        } else if (woken == WAIT_OBJECT_0 + count && left > 0) {
            AnswerSentMessages();
        } else {
            break;
        }
    }
    std::vector<RunningProgram> stillRunning;
    for (const AwaitedProgram& awaited : running) stillRunning.push_back(awaited.program);
    return stillRunning;
}

}  // namespace platform
