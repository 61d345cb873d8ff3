// The running programs that hold files, found without the system's restart
// manager (which reports nothing under Wine), and their orderly closing: they
// are asked as a user's Close asks, never ended by force.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <vector>

#include "Unicode.h"

namespace platform {

struct RunningProgram {
    DWORD processId;
    // Its main window's title (its first visible top-level window with no
    // owner), else its main program's file name.
    WideText name;
    // Its main program's full path; empty when it cannot be read.
    WideText file;
    // The first of the files asked about that it holds: its main program, or
    // a library it has loaded.
    WideText held;
};

// Whether two paths name the same file as the file system compares names:
// each made full, then compared unit for unit, ignoring case; never by a
// language's rules.
bool IsSameFile(const wchar_t* a, const wchar_t* b);

// Whether path names one of the files (IsSameFile).
bool IsOneOf(const wchar_t* path, const std::vector<WideText>& files);

// The processes, this one aside, whose main program is one of the files or
// that have one of them loaded as a library. Paths are compared as the file
// system compares names: made full, then ordinally, ignoring case. A process
// that cannot be opened or examined is passed over.
std::vector<RunningProgram> FindProgramsUsing(const std::vector<WideText>& files);

// How long programs asked to close are given to end, in milliseconds: the
// installer's wait and the uninstaller's alike.
inline constexpr DWORD ClosingPatience = 10000;

// Asks each program to close as a user's Close does: WM_CLOSE to each of its
// top-level windows that a Close could reach, those with no owner, the hidden
// ones included, but not one disabled by a box of its own (a question the
// program is asking already, which a second request would only repeat). Each
// program may first take the foreground, so that its own question comes to
// the front; each goes its own way to closing.
void AskToClose(const std::vector<RunningProgram>& programs);

// Waits up to milliseconds for the programs to end, with the busy cursor,
// answering the messages that other programs send meanwhile and painting this
// thread's windows; the user's input during the wait is dropped, so that
// nothing pressed meanwhile acts afterwards. Returns those still running when
// the time is up: none when all have ended. A program whose process no longer
// exists has ended; one whose process cannot be opened for waiting otherwise
// is waited for as long as the others, then still runs.
std::vector<RunningProgram> WaitForPrograms(const std::vector<RunningProgram>& programs, DWORD milliseconds);

}  // namespace platform
