// The demo product's uninstaller: what it removes and in which order, apart
// from its entry point, so that the tests drive the same code through the
// Windows services' table.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

namespace uninstall {

enum ExitCode { Removed = 0, Incomplete = 1, Cancelled = 2 };

// Removes the copy of the product in the folder of uninstaller (the full path
// of the running Uninstall.exe), unless another installer or uninstaller of
// the product runs (PRODUCT_LOCK_NAME): its files first (the programs using them
// asked to close, a file still held scheduled for deletion when Windows
// restarts), then the shortcuts that start its main program, then the
// product's key and its entry in the list of installed programs when the
// record names this folder. Asks before it removes anything unless quiet, and
// then reports. The uninstaller's own file and the folder go once this
// process has ended (Finish).
int Uninstall(const std::wstring& uninstaller, bool quiet);

// The last step, run by a copy of the uninstaller outside the folder: waits
// for the first process (first, a handle it inherited) to end, then deletes
// the uninstaller's file, the files of a killed install and the folder when it
// is empty, then the folders that the install made on the way to it, out to
// created (the uppermost; none when empty), each once it is empty. It holds
// the one-at-a-time lock (lock, a handle it inherited; none when the first
// process held none) until it returns.
int Finish(HANDLE first, HANDLE lock, const std::wstring& folder, const std::wstring& created);

}  // namespace uninstall
