#include "RunningPrograms.h"

#include "Handles.h"
#include "Platform.h"

namespace platform {

namespace {

// The path made full as the system resolves it; the path itself when that fails.
WideText FullPath(const wchar_t* path) {
    const DWORD needed = GetFullPathNameW(path, 0, nullptr, nullptr);
    if (needed == 0) return WideText(path);
    std::vector<wchar_t> full(needed);
    const DWORD length = GetFullPathNameW(path, needed, full.data(), nullptr);
    return WideText(length == 0 || length >= needed ? path : full.data());
}

bool IsOneOf(const wchar_t* path, const std::vector<WideText>& files) {
    for (const WideText& file : files)
        if (IsSameFile(path, file.c_str())) return true;
    return false;
}

// The full path of a process's main program; the fallback when it cannot be
// read. Asking for limited information works across 32 and 64 bits.
WideText MainProgramOf(DWORD processId, const wchar_t* fallback) {
    const Services& os = services();
    KernelHandle process(os.OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process.Valid()) return WideText(fallback);
    std::vector<wchar_t> path(32768);
    DWORD length = static_cast<DWORD>(path.size());
    const bool read = os.QueryFullProcessImageNameW(process.Get(), 0, path.data(), &length) && length > 0;
    return WideText(read ? path.data() : fallback);
}

// Whether the process has one of the files loaded as a library. A process
// whose modules cannot be listed (a 64-bit one seen from a 32-bit process,
// which cannot load a 32-bit library anyway; one ending meanwhile) has none.
bool LoadsOneOf(DWORD processId, const std::vector<WideText>& files) {
    const Services& os = services();
    KernelHandle modules(os.CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, processId));
    if (!modules.Valid()) return false;
    MODULEENTRY32W module = {};
    module.dwSize = sizeof module;
    for (BOOL more = os.Module32FirstW(modules.Get(), &module); more; more = os.Module32NextW(modules.Get(), &module))
        if (IsOneOf(module.szExePath, files)) return true;
    return false;
}

bool RunsAs(const std::vector<RunningProgram>& programs, DWORD processId) {
    for (const RunningProgram& program : programs)
        if (program.processId == processId) return true;
    return false;
}

// Names the window's program after the window's title when it is the
// program's first visible window with one.
BOOL CALLBACK NoteWindowTitle(HWND window, LPARAM programList) {
    const Services& os = services();
    DWORD processId = 0;
    os.GetWindowThreadProcessId(window, &processId);
    for (RunningProgram& program : *reinterpret_cast<std::vector<RunningProgram>*>(programList)) {
        if (program.processId != processId) continue;
        wchar_t title[256];
        if (program.name.size() == 0 && os.IsWindowVisible(window) && os.GetWindowTextW(window, title, 256) > 0)
            program.name = WideText(title);
    }
    return TRUE;
}

// Posts WM_CLOSE to the window when its process is one of the programs.
BOOL CALLBACK AskWindowToClose(HWND window, LPARAM programList) {
    const Services& os = services();
    DWORD processId = 0;
    os.GetWindowThreadProcessId(window, &processId);
    if (RunsAs(*reinterpret_cast<const std::vector<RunningProgram>*>(programList), processId))
        os.PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

const wchar_t* FileNameOf(const wchar_t* path) {
    const wchar_t* name = path;
    for (const wchar_t* unit = path; *unit; ++unit)
        if (*unit == L'\\' || *unit == L'/') name = unit + 1;
    return name;
}

// Names each program after its first visible top-level window's title, else
// after its main program's file name.
void NamePrograms(std::vector<RunningProgram>& programs) {
    services().EnumWindows(NoteWindowTitle, reinterpret_cast<LPARAM>(&programs));
    for (RunningProgram& program : programs)
        if (program.name.size() == 0) program.name = WideText(FileNameOf(program.file.c_str()));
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

// Answers the messages that other threads have sent to this one, so that a
// program that sends one while it closes does not wait for the installer; the
// posted ones and the user's input stay queued.
void AnswerSentMessages() {
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

}  // namespace

bool IsSameFile(const wchar_t* a, const wchar_t* b) {
    return CompareStringOrdinal(FullPath(a).c_str(), -1, FullPath(b).c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::vector<RunningProgram> FindProgramsUsing(const std::vector<WideText>& files) {
    const Services& os = services();
    std::vector<RunningProgram> holders;
    KernelHandle snapshot(os.CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.Valid()) return holders;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = os.Process32FirstW(snapshot.Get(), &entry); more;
         more = os.Process32NextW(snapshot.Get(), &entry)) {
        if (entry.th32ProcessID == GetCurrentProcessId()) continue;
        WideText file = MainProgramOf(entry.th32ProcessID, entry.szExeFile);
        if (IsOneOf(file.c_str(), files) || LoadsOneOf(entry.th32ProcessID, files))
            holders.push_back({entry.th32ProcessID, WideText(), std::move(file)});
    }
    if (!holders.empty()) NamePrograms(holders);
    return holders;
}

void AskToClose(const std::vector<RunningProgram>& programs) {
    services().EnumWindows(AskWindowToClose, reinterpret_cast<LPARAM>(&programs));
}

std::vector<RunningProgram> WaitForPrograms(const std::vector<RunningProgram>& programs, DWORD milliseconds) {
    const Services& os = services();
    BusyCursor busy;
    const std::size_t count = programs.size();
    std::vector<KernelHandle> processes(count);
    std::vector<char> ended(count);
    for (std::size_t i = 0; i < count; ++i) {
        processes[i] = KernelHandle(os.OpenProcess(SYNCHRONIZE, FALSE, programs[i].processId));
        // A process that no longer exists cannot be opened: it has ended.
        ended[i] = !processes[i].Valid() && GetLastError() == ERROR_INVALID_PARAMETER;
    }
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
        // A process that could not be opened for waiting is waited for as
        // long as the others, then counted as running.
        HANDLE handles[MAXIMUM_WAIT_OBJECTS - 1];
        std::size_t awaited[MAXIMUM_WAIT_OBJECTS - 1];
        DWORD waiting = 0;
        bool anyRunning = false;
        for (std::size_t i = 0; i < count; ++i) {
            if (ended[i]) continue;
            anyRunning = true;
            if (processes[i].Valid() && waiting < MAXIMUM_WAIT_OBJECTS - 1) {
                handles[waiting] = processes[i].Get();
                awaited[waiting++] = i;
            }
        }
        if (!anyRunning) break;
        const DWORD woken = os.MsgWaitForMultipleObjects(waiting, handles, FALSE, left, QS_SENDMESSAGE);
        if (woken < WAIT_OBJECT_0 + waiting)
            ended[awaited[woken - WAIT_OBJECT_0]] = true;
        else if (woken == WAIT_OBJECT_0 + waiting && left > 0)
            AnswerSentMessages();
        else
            break;
    }
    std::vector<RunningProgram> stillRunning;
    for (std::size_t i = 0; i < count; ++i)
        if (!ended[i]) stillRunning.push_back(programs[i]);
    return stillRunning;
}

}  // namespace platform
