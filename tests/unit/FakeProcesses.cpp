/*
 * Puts a set of made-up programs behind the process, module, window and wait functions of
 * platform::Services. The constructor fills one global state and then installs the overrides,
 * which reach it through a plain pointer, so only one FakeProcesses may live at a time. An event
 * stands for each process, and once it is set the program drops out of process lists and window
 * enumeration. Closing takes two steps: a posted WM_CLOSE marks the program as asked, and the next
 * wait ends it if it is one that closes.
 */
#include "FakeProcesses.h"

#include <algorithm>
#include <map>
#include <memory>

#include "platform/Handles.h"

namespace testing_support {

namespace {

using platform::KernelHandle;

// A made-up program with what stands for its process: an event set when it
// ends, and the files it holds.
struct Running {
    FakeProgram program;
    // Manual reset and not set at first. Once set it stays set, so any number of checks see the
    // program as ended; with automatic reset the first check would use the signal up.
    KernelHandle ended{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::vector<KernelHandle> held;
    // Set when WM_CLOSE is posted and read by Wait; the program goes on running in between.
    bool asked = false;
};

// A list handed out as a snapshot: the process ids it lists, or one
// process's modules, and how far it has been read.
struct Snapshot {
    // In a process list, entries and processIds run in parallel, one of each per process. In a
    // module list processIds stays empty.
    std::vector<std::wstring> entries;
    std::vector<DWORD> processIds;
    std::size_t next = 0;
};

struct State {
    std::vector<std::unique_ptr<Running>> programs;
    // An entry stays after the caller has closed its handle. If the system gives the same value
    // out again, the assignment for the new handle replaces the old entry.
    std::map<HANDLE, std::unique_ptr<Snapshot>> snapshots;
    std::map<HANDLE, DWORD> processes;
    std::vector<DWORD> asked, waits, allowed;
    std::function<void(int)> onWait;
};

// The replacements are plain functions with the system's signatures and take no context, so they
// find their data here. Null outside the lifetime of a FakeProcesses.
State* state = nullptr;

// Finds ended programs too, so callers that need a running one also test its event. The first
// match wins, so process ids should be unique.
Running* Find(DWORD processId) {
    for (auto& running : state->programs)
        if (running->program.processId == processId) return running.get();
    return nullptr;
}

// A handle that the caller closes, standing for a snapshot or a process.
HANDLE NewHandle() { return CreateEventW(nullptr, FALSE, FALSE, nullptr); }

// Each program's windows: a hidden one, a visible titled one when it has a
// title, and its open box when it has one, which the others own.
enum WindowKind { HiddenWindow = 0, TitledWindow = 1, BoxWindow = 2 };
// Packs process id and window kind into one value: id 100 with TitledWindow gives 1601, and 1601 /
// 16 = 100, 1601 % 16 = 1. The product is 32 bits wide, so ids must stay below 0x10000000, and id
// 0 would make the hidden window a null handle.
HWND WindowOf(DWORD processId, int index) { return reinterpret_cast<HWND>(static_cast<UINT_PTR>(processId * 16 + index)); }
DWORD ProcessOfWindow(HWND window) { return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(window) / 16); }
int KindOf(HWND window) { return static_cast<int>(reinterpret_cast<UINT_PTR>(window) % 16); }

HANDLE WINAPI Snap(DWORD flags, DWORD processId) {
    auto snapshot = std::make_unique<Snapshot>();
    if (flags & TH32CS_SNAPPROCESS) {
        for (auto& running : state->programs) {
            // A wait of zero milliseconds only tests the event, so a program that has ended is
            // left out without any delay.
            if (WaitForSingleObject(running->ended.Get(), 0) == WAIT_OBJECT_0) continue;
            snapshot->processIds.push_back(running->program.processId);
            const std::string& path = running->program.mainProgram;
            // Process lists carry bare file names: "C:\App\main.exe" gives "main.exe". Without a
            // backslash, npos + 1 wraps to 0 and the whole string is kept.
            snapshot->entries.push_back(platform::Wide(path.substr(path.find_last_of('\\') + 1)).c_str());
        }
    } else {
        Running* running = Find(processId);
        if (!running) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        // The main program comes first, so FirstModule yields its path and NextModule the
        // libraries.
        snapshot->entries.push_back(platform::Wide(running->program.mainProgram).c_str());
        for (const std::string& library : running->program.libraries)
            snapshot->entries.push_back(platform::Wide(library).c_str());
    }
    HANDLE handle = NewHandle();
    state->snapshots[handle] = std::move(snapshot);
    return handle;
}

// Lets the same snapshot be read again from the start. A handle that did not come from Snap makes
// at() throw.
void Rewind(HANDLE handle) { state->snapshots.at(handle)->next = 0; }

BOOL WINAPI NextProcess(HANDLE handle, PROCESSENTRY32W* entry) {
    Snapshot* snapshot = state->snapshots.at(handle).get();
    if (snapshot->next == snapshot->entries.size()) return FALSE;
    entry->th32ProcessID = snapshot->processIds[snapshot->next];
    // The increment is in this line, so the process id above has to be read first, while next
    // still points at the same process. Names are cut to MAX_PATH with the terminator.
    lstrcpynW(entry->szExeFile, snapshot->entries[snapshot->next++].c_str(), MAX_PATH);
    return TRUE;
}

BOOL WINAPI FirstProcess(HANDLE handle, PROCESSENTRY32W* entry) {
    Rewind(handle);
    return NextProcess(handle, entry);
}

BOOL WINAPI NextModule(HANDLE handle, MODULEENTRY32W* entry) {
    Snapshot* snapshot = state->snapshots.at(handle).get();
    if (snapshot->next == snapshot->entries.size()) return FALSE;
    lstrcpynW(entry->szExePath, snapshot->entries[snapshot->next++].c_str(), MAX_PATH);
    return TRUE;
}

BOOL WINAPI FirstModule(HANDLE handle, MODULEENTRY32W* entry) {
    Rewind(handle);
    return NextModule(handle, entry);
}

HANDLE WINAPI Open(DWORD access, BOOL, DWORD processId) {
    Running* running = Find(processId);
    // An ended program can't be opened, just like one that never existed.
    if (!running || WaitForSingleObject(running->ended.Get(), 0) == WAIT_OBJECT_0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HANDLE process = nullptr;
    // With SYNCHRONIZE the caller gets its own duplicate of the end event, which it can wait on
    // like a process and close without touching the program's. Without it, a fresh event serves
    // merely as a key for ImageName.
    if (access & SYNCHRONIZE)
        DuplicateHandle(GetCurrentProcess(), running->ended.Get(), GetCurrentProcess(), &process, SYNCHRONIZE, FALSE,
                        0);
    else
        process = NewHandle();
    state->processes[process] = processId;
    return process;
}

BOOL WINAPI ImageName(HANDLE process, DWORD, LPWSTR name, PDWORD size) {
    const std::wstring path = platform::Wide(Find(state->processes.at(process))->program.mainProgram).c_str();
    // The size passed in counts the terminator and the size passed back does not: a path of 10
    // characters needs room for 11 and reports 10.
    if (path.size() >= *size) return FALSE;
    lstrcpyW(name, path.c_str());
    *size = static_cast<DWORD>(path.size());
    return TRUE;
}

BOOL WINAPI Windows(WNDENUMPROC callback, LPARAM parameter) {
    for (auto& running : state->programs) {
        if (WaitForSingleObject(running->ended.Get(), 0) == WAIT_OBJECT_0) continue;
        const DWORD processId = running->program.processId;
        // The box first, as the system lists the window in front first.
        if (!running->program.openBox.empty() && !callback(WindowOf(processId, BoxWindow), parameter)) return TRUE;
        // Each running program has this window, so a caller that looks for windows to close meets
        // hidden ones as well.
        if (!callback(WindowOf(processId, HiddenWindow), parameter)) return TRUE;
        if (!running->program.title.empty() && !callback(WindowOf(processId, TitledWindow), parameter)) return TRUE;
    }
    return TRUE;
}

DWORD WINAPI WindowProcess(HWND window, LPDWORD processId) {
    *processId = ProcessOfWindow(window);
    // Stands for the thread id, where zero would mean failure.
    return 1;
}

BOOL WINAPI Visible(HWND window) { return KindOf(window) != HiddenWindow; }

// A program's box disables its other windows.
BOOL WINAPI Enabled(HWND window) {
    // The box itself stays enabled. For other windows the program is looked up without a check, so
    // the handle must belong to one of the programs.
    return KindOf(window) == BoxWindow || Find(ProcessOfWindow(window))->program.openBox.empty();
}

HWND WINAPI Owner(HWND window, UINT relation) {
    // Only a box has an owner, and it is the hidden window even when the program has a titled one.
    if (relation != GW_OWNER || KindOf(window) != BoxWindow) return nullptr;
    return WindowOf(ProcessOfWindow(window), HiddenWindow);
}

int WINAPI Title(HWND window, LPWSTR text, int room) {
    const FakeProgram& program = Find(ProcessOfWindow(window))->program;
    const std::string& title = KindOf(window) == TitledWindow ? program.title
                               : KindOf(window) == BoxWindow  ? program.openBox
                                                              : std::string();
    // Copies at most room - 1 characters and returns the length after the cut: "Editor" with room
    // 5 gives "Edit" and 4. A hidden window gives an empty text.
    lstrcpynW(text, platform::Wide(title).c_str(), room);
    return lstrlenW(text);
}

BOOL WINAPI AllowForeground(DWORD processId) {
    state->allowed.push_back(processId);
    return TRUE;
}

BOOL WINAPI Post(HWND window, UINT message, WPARAM, LPARAM) {
    // Other messages are accepted and leave no trace. A program is recorded once for each
    // WM_CLOSE, so asking two of its windows lists its id twice.
    if (message != WM_CLOSE) return TRUE;
    const DWORD processId = ProcessOfWindow(window);
    state->asked.push_back(processId);
    Find(processId)->asked = true;
    return TRUE;
}

// A program asked to close that closes ends while it is waited for.
DWORD WINAPI Wait(DWORD count, const HANDLE* handles, BOOL all, DWORD milliseconds, DWORD wakeMask) {
    // The action gets the number of this wait, 0 for the first, because the size is read before
    // the wait is recorded. It runs before any program ends in this round.
    if (state->onWait) state->onWait(static_cast<int>(state->waits.size()));
    state->waits.push_back(milliseconds);
    for (auto& running : state->programs) {
        if (!running->asked || !running->program.closes) continue;
        // The files are let go before the event is set, so whoever sees the program as ended finds
        // them free.
        running->held.clear();
        SetEvent(running->ended.Get());
    }
    // The caller's timeout is only recorded; the real wait gets 0 milliseconds, so a test takes no
    // time over it and a program that does not close gives a timeout at once.
    return MsgWaitForMultipleObjects(count, handles, all, 0, wakeMask);
}

template <class Fn>
using Override = platform::ScopedOverride<Fn>;

// Each member redirects one function for as long as it lives, so making or destroying this struct
// switches all of them together.
struct Overrides {
    using S = platform::Services;
    Override<decltype(&::CreateToolhelp32Snapshot)> snap{&S::CreateToolhelp32Snapshot, Snap};
    Override<decltype(&::Process32FirstW)> firstProcess{&S::Process32FirstW, FirstProcess};
    Override<decltype(&::Process32NextW)> nextProcess{&S::Process32NextW, NextProcess};
    Override<decltype(&::Module32FirstW)> firstModule{&S::Module32FirstW, FirstModule};
    Override<decltype(&::Module32NextW)> nextModule{&S::Module32NextW, NextModule};
    Override<decltype(&::OpenProcess)> open{&S::OpenProcess, Open};
    Override<decltype(&::QueryFullProcessImageNameW)> image{&S::QueryFullProcessImageNameW, ImageName};
    Override<decltype(&::EnumWindows)> windows{&S::EnumWindows, Windows};
    Override<decltype(&::GetWindowThreadProcessId)> windowProcess{&S::GetWindowThreadProcessId, WindowProcess};
    Override<decltype(&::IsWindowVisible)> visible{&S::IsWindowVisible, Visible};
    Override<decltype(&::IsWindowEnabled)> enabled{&S::IsWindowEnabled, Enabled};
    Override<decltype(&::GetWindow)> owner{&S::GetWindow, Owner};
    Override<decltype(&::AllowSetForegroundWindow)> foreground{&S::AllowSetForegroundWindow, AllowForeground};
    Override<decltype(&::GetWindowTextW)> title{&S::GetWindowTextW, Title};
    Override<decltype(&::PostMessageW)> post{&S::PostMessageW, Post};
    Override<decltype(&::MsgWaitForMultipleObjects)> wait{&S::MsgWaitForMultipleObjects, Wait};
};

std::unique_ptr<State> ownedState;
std::unique_ptr<Overrides> overrides;

}  // namespace

FakeProcesses::FakeProcesses(std::vector<FakeProgram> programs) {
    ownedState = std::make_unique<State>();
    state = ownedState.get();
    for (FakeProgram& program : programs) {
        auto running = std::make_unique<Running>();
        // Opened with read sharing only, so while the program runs others can read these files but
        // not write, rename or delete them.
        for (const std::string& file : program.holds)
            running->held.emplace_back(CreateFileW(platform::Wide(file).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                   OPEN_EXISTING, 0, nullptr));
        // Moved only now, as the loop above still reads program.holds.
        running->program = std::move(program);
        state->programs.push_back(std::move(running));
    }
    overrides = std::make_unique<Overrides>();
}

FakeProcesses::~FakeProcesses() {
    // The handles handed out are the caller's to close.
    overrides.reset();
    // The overrides are gone by this point, so no replaced function can run against a state that
    // is being destroyed.
    ownedState.reset();
    state = nullptr;
}

const std::vector<DWORD>& FakeProcesses::AskedToClose() const { return state->asked; }

const std::vector<DWORD>& FakeProcesses::AllowedForeground() const { return state->allowed; }

const std::vector<DWORD>& FakeProcesses::Waits() const { return state->waits; }

// Replaces any earlier action; the next Wait is the first to run it.
void FakeProcesses::OnEachWait(std::function<void(int)> action) { state->onWait = std::move(action); }

bool FakeProcesses::Ended(DWORD processId) const {
    // An id that belongs to none of the programs gives false, the same answer as for one still
    // running.
    const Running* running = Find(processId);
    return running && WaitForSingleObject(running->ended.Get(), 0) == WAIT_OBJECT_0;
}

}  // namespace testing_support
