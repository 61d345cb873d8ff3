#include "RunningPrograms.h"

#include "Folders.h"
#include "Handles.h"
#include "Platform.h"

namespace platform {

namespace {

// The one of the files that path names; none when it names none of them.
const WideText* OneOf(const wchar_t* path, const std::vector<WideText>& files) {
    for (const WideText& file : files)
        if (IsSameFile(path, file.c_str())) return &file;
    return nullptr;
}

const wchar_t* FileNameOf(const wchar_t* path) {
    const wchar_t* name = path;
    for (const wchar_t* unit = path; *unit; ++unit)
        if (*unit == L'\\' || *unit == L'/') name = unit + 1;
    return name;
}

// The full path of a process's main program; empty when it cannot be read.
// Asking for limited information works across 32 and 64 bits.
WideText MainProgramOf(DWORD processId) {
    const Services& os = services();
    KernelHandle process(os.OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process.Valid()) return WideText();
    std::vector<wchar_t> path(32768);
    DWORD length = static_cast<DWORD>(path.size());
    const bool read = os.QueryFullProcessImageNameW(process.Get(), 0, path.data(), &length) && length > 0;
    return WideText(read ? path.data() : L"");
}

// The first of the files that the process has loaded as a library; none for
// a process whose modules cannot be listed (a 64-bit one seen from a 32-bit
// process, which cannot load a 32-bit library anyway; one ending meanwhile).
const WideText* LoadedOneOf(DWORD processId, const std::vector<WideText>& files) {
    const Services& os = services();
    KernelHandle modules(os.CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, processId));
    if (!modules.Valid()) return nullptr;
    MODULEENTRY32W module = {};
    module.dwSize = sizeof module;
    for (BOOL more = os.Module32FirstW(modules.Get(), &module); more; more = os.Module32NextW(modules.Get(), &module))
        if (const WideText* file = OneOf(module.szExePath, files)) return file;
    return nullptr;
}

bool RunsAs(const std::vector<RunningProgram>& programs, DWORD processId) {
    for (const RunningProgram& program : programs)
        if (program.processId == processId) return true;
    return false;
}

// Whether a top-level window is one of its program's own, not one that
// another of its windows owns (a dialog, a message box).
bool IsMainWindow(HWND window) { return services().GetWindow(window, GW_OWNER) == nullptr; }

// Names the window's program after the window's title when it is the
// program's first visible main window with one.
BOOL CALLBACK NoteWindowTitle(HWND window, LPARAM programList) {
    const Services& os = services();
    DWORD processId = 0;
    os.GetWindowThreadProcessId(window, &processId);
    for (RunningProgram& program : *reinterpret_cast<std::vector<RunningProgram>*>(programList)) {
        if (program.processId != processId) continue;
        wchar_t title[256];
        if (program.name.size() == 0 && os.IsWindowVisible(window) && IsMainWindow(window) &&
            os.GetWindowTextW(window, title, 256) > 0)
            program.name = WideText(title);
    }
    return TRUE;
}

// Posts WM_CLOSE to the window when its process is one of the programs and a
// user's Close could reach it: a main window, not disabled by a box of the
// program's own.
BOOL CALLBACK AskWindowToClose(HWND window, LPARAM programList) {
    const Services& os = services();
    DWORD processId = 0;
    os.GetWindowThreadProcessId(window, &processId);
    if (RunsAs(*reinterpret_cast<const std::vector<RunningProgram>*>(programList), processId) &&
        IsMainWindow(window) && os.IsWindowEnabled(window))
        os.PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

// Names each program after its main window's title, else after its main
// program's file name (its process's, where the path cannot be read).
void NamePrograms(std::vector<RunningProgram>& programs, const std::vector<WideText>& processFiles) {
    services().EnumWindows(NoteWindowTitle, reinterpret_cast<LPARAM>(&programs));
    for (std::size_t i = 0; i < programs.size(); ++i)
        if (programs[i].name.size() == 0)
            programs[i].name =
                WideText(FileNameOf(programs[i].file.size() ? programs[i].file.c_str() : processFiles[i].c_str()));
}

// Shows the busy cursor while the owner lives; the cursor before comes back
// after.
class BusyCursor {
public:
    BusyCursor() : busy_(LoadCursorW(nullptr, IDC_WAIT)), previous_(SetCursor(busy_)) {}
    ~BusyCursor() { SetCursor(previous_); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
    HCURSOR Busy() const { return busy_; }

private:
    HCURSOR busy_, previous_;
};

// Drops the user's keys and clicks, on the windows' frames too, that wait for
// this thread's windows.
void DropInput() {
    static const UINT Ranges[][2] = {
        {WM_KEYFIRST, WM_KEYLAST}, {WM_MOUSEFIRST, WM_MOUSELAST}, {WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK}};
    MSG message;
    for (const auto& range : Ranges)
        while (PeekMessageW(&message, nullptr, range[0], range[1], PM_REMOVE)) {
        }
}

// What the wait does when a message comes: answers the messages that other
// threads have sent to this one, so that a program that sends one while it
// closes does not wait for the installer; paints this thread's windows (a
// box closed over them, another program's window moved away); drops the
// user's input. The posted messages stay queued; the busy cursor stays.
void TakeMessagesWhileBusy(HCURSOR busy) {
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    DropInput();
    for (int painted = 0; painted < 64 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT); ++painted)
        DispatchMessageW(&message);
    SetCursor(busy);
}

}  // namespace

bool IsOneOf(const wchar_t* path, const std::vector<WideText>& files) { return OneOf(path, files) != nullptr; }

bool IsSameFile(const wchar_t* a, const wchar_t* b) {
    return CompareStringOrdinal(FullPath(a).c_str(), -1, FullPath(b).c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::vector<RunningProgram> FindProgramsUsing(const std::vector<WideText>& files) {
    const Services& os = services();
    std::vector<RunningProgram> holders;
    std::vector<WideText> processFiles;
    KernelHandle snapshot(os.CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.Valid()) return holders;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = os.Process32FirstW(snapshot.Get(), &entry); more;
         more = os.Process32NextW(snapshot.Get(), &entry)) {
        if (entry.th32ProcessID == GetCurrentProcessId()) continue;
        // A main program whose path cannot be read is not matched by its bare
        // name, which would be resolved against this process's folder.
        WideText file = MainProgramOf(entry.th32ProcessID);
        const WideText* held = file.size() ? OneOf(file.c_str(), files) : nullptr;
        if (!held) held = LoadedOneOf(entry.th32ProcessID, files);
        if (!held) continue;
        holders.push_back({entry.th32ProcessID, WideText(), std::move(file), WideText(held->c_str())});
        processFiles.emplace_back(entry.szExeFile);
    }
    if (!holders.empty()) NamePrograms(holders, processFiles);
    return holders;
}

void AskToClose(const std::vector<RunningProgram>& programs) {
    for (const RunningProgram& program : programs) services().AllowSetForegroundWindow(program.processId);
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
        const DWORD woken =
            os.MsgWaitForMultipleObjects(waiting, handles, FALSE, left, QS_SENDMESSAGE | QS_PAINT | QS_INPUT);
        if (woken < WAIT_OBJECT_0 + waiting)
            ended[awaited[woken - WAIT_OBJECT_0]] = true;
        else if (woken == WAIT_OBJECT_0 + waiting && left > 0)
            TakeMessagesWhileBusy(busy.Busy());
        else
            break;
    }
    DropInput();
    std::vector<RunningProgram> stillRunning;
    for (std::size_t i = 0; i < count; ++i)
        if (!ended[i]) stillRunning.push_back(programs[i]);
    return stillRunning;
}

}  // namespace platform
