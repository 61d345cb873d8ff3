// Files acted on only once they are known to be the files meant: a plain file
// directly inside a folder, reached through no link. A name in a folder that
// others can write may be a link to a file or folder elsewhere, or a second
// name of a file elsewhere; opening it to write, moving or deleting it would
// act there. Each function opens the name without following a link and checks
// the open file before anything is done with it.
#pragma once

#include "Handles.h"
#include "Unicode.h"

namespace platform {

// A folder whose files are checked: its path, and its own final path (the
// folder reached through whatever links lead to it), found once, when the
// object is made; empty when the folder cannot be opened.
class CheckedFolder {
public:
    explicit CheckedFolder(WideText path);
    const wchar_t* Path() const { return path_.c_str(); }
    const WideText& FinalPath() const { return finalPath_; }

private:
    WideText path_, finalPath_;
};

// Whether a refusal to open, move or delete a file is one that another
// program's open handle causes, and so ends when it lets go.
inline bool IsMomentaryRefusal(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
}

// A time for waiting, shared by the operations that draw on it: an operation
// refused for a momentary reason is tried again after a pause, longer each
// time, until it succeeds, is refused for another reason, or the time is spent.
class Patience {
public:
    explicit Patience(DWORD milliseconds) : left_(milliseconds) {}

    // Whether the operation, a system call that reports a failure with a
    // false result and the last error, succeeded in the end.
    template <class Operation>
    bool Retry(Operation operation) {
        for (DWORD pause = FirstPause;; pause = pause * 2 < LongestPause ? pause * 2 : LongestPause) {
            if (operation()) return true;
            if (left_ == 0 || !IsMomentaryRefusal(GetLastError())) return false;
            const DWORD slept = pause < left_ ? pause : left_;
            Sleep(slept);
            left_ -= slept;
        }
    }

private:
    static constexpr DWORD FirstPause = 10, LongestPause = 100;
    DWORD left_;
};

// The last error of a check that found the name there but not the plain file
// inside the folder that it should be: a link, a folder, a file with a name
// elsewhere. Not a momentary refusal: trying again does not help.
inline constexpr DWORD NotTheCheckedFile = ERROR_CANT_ACCESS_FILE;

// Opens folder\name for access, shared as share asks, when it is a plain file
// (no reparse point, no folder) whose final path is the folder's own final
// path followed by the name, and which has that name alone; when secondName
// is given, a second name is admitted if it is folder\secondName, the same
// file (the installer's own backup of a member). Otherwise the handle is
// invalid, the last error ERROR_FILE_NOT_FOUND (or ERROR_PATH_NOT_FOUND) when
// nothing is there, NotTheCheckedFile when something else is, or the open's
// own error (ERROR_SHARING_VIOLATION while another program holds it).
KernelHandle OpenCheckedFile(const CheckedFolder& folder, const wchar_t* name, DWORD access, DWORD share,
                             const wchar_t* secondName = nullptr);

// Creates folder\name as a new file, never through an existing name (a link
// there, dangling or not, makes it fail with ERROR_FILE_EXISTS), and checks
// it as OpenCheckedFile does.
KernelHandle CreateCheckedFile(const CheckedFolder& folder, const wchar_t* name, DWORD access, DWORD share);

// Deletes folder\name once checked as OpenCheckedFile checks; true also when
// nothing is there. False with the last error otherwise (NotTheCheckedFile:
// left untouched).
bool DeleteCheckedFile(const CheckedFolder& folder, const wchar_t* name, const wchar_t* secondName = nullptr);

// Schedules folder\name for deletion when Windows restarts, once it is
// checked as OpenCheckedFile checks (asked for its attributes alone, which
// another program's use does not refuse): for a file still held when it must
// go. False when it is not the checked file or the system refuses.
bool DeleteCheckedFileAtRestart(const CheckedFolder& folder, const wchar_t* name,
                                const wchar_t* secondName = nullptr);

// Moves the open file (opened with DELETE access) to folder\name by its
// handle, replacing what the name held: the name alone is replaced, never a
// file that it links to. False with the last error when refused.
bool MoveOpenFile(HANDLE file, const CheckedFolder& folder, const wchar_t* name);

}  // namespace platform
