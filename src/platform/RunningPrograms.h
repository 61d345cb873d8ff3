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
    // Its visible top-level window's title, else its main program's file name.
    WideText name;
    // Its main program's full path.
    WideText file;
};

// Whether two paths name the same file as the file system compares names:
// each made full, then compared unit for unit, ignoring case; never by a
// language's rules.
bool IsSameFile(const wchar_t* a, const wchar_t* b);

// The processes, this one aside, whose main program is one of the files or
// that have one of them loaded as a library. Paths are compared as the file
// system compares names: made full, then ordinally, ignoring case. A process
// that cannot be opened or examined is passed over.
std::vector<RunningProgram> FindProgramsUsing(const std::vector<WideText>& files);

// How long programs asked to close are given to end, in milliseconds: the
// installer's wait and the uninstaller's alike.
inline constexpr DWORD ClosingPatience = 10000;

// Posts WM_CLOSE to every top-level window of each program, the hidden ones
// included, as a user's Close does: each program goes its own way to closing,
// its own questions included.
void AskToClose(const std::vector<RunningProgram>& programs);

// Waits up to milliseconds for the programs to end, answering the messages
// that other programs send meanwhile (the user's input waits). Returns those
// still running when the time is up: none when all have ended. A program
// whose process no longer exists has ended; one whose process cannot be opened
// for waiting otherwise is waited for as long as the others, then still runs.
std::vector<RunningProgram> WaitForPrograms(const std::vector<RunningProgram>& programs, DWORD milliseconds);

}  // namespace platform
