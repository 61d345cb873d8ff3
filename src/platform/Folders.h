// Folders as the disk knows them, whatever the text that names them.
#pragma once

#include <vector>

#include "Unicode.h"

namespace platform {

// A path made full as the system resolves it ("." and ".." taken out, against
// the current directory when relative); the path itself when that fails.
WideText FullPath(const wchar_t* path);

// The folders that an install made for the installation folder folder, which
// go with it once empty, innermost first: when top (the uppermost folder that
// the install made on its way) is folder itself, folder alone; when top holds
// folder, folder and each folder out to top (both made full, compared as the
// file system compares names; never a drive's root, which no install makes).
// None otherwise: an install that made no folder (top empty) leaves the folder
// to its owner.
std::vector<WideText> FoldersToRemove(const wchar_t* folder, const wchar_t* top);

// Removes the folders in turn, each once it is empty, up to the first that
// cannot be removed (it holds something). True when the first is gone (or
// there is none); false with the last error when it stays.
bool RemoveFolders(const std::vector<WideText>& folders);

// Schedules the folders' removal when Windows restarts, after the files
// scheduled before them: each goes then if it is empty.
void RemoveFoldersAtRestart(const std::vector<WideText>& folders);

// Whether two paths name the same folder on the disk: the same volume and the
// same file index, however each is spelt (another letter case, "/" for "\",
// "." and "..", a short 8.3 name, a trailing dot or separator). A folder that
// cannot be opened is the same as no other.
bool SameFolder(const wchar_t* a, const wchar_t* b);

// Whether two paths name two folders on the disk, each known by its identity.
// A folder that cannot be opened or asked is not known to differ either:
// whatever would be removed from "another folder" must be known to be one.
bool DifferentFolders(const wchar_t* a, const wchar_t* b);

}  // namespace platform
