// Folders as the disk knows them, whatever the text that names them.
#pragma once

#include <vector>

#include "Unicode.h"

namespace platform {

// A path made full as the system resolves it ("." and ".." taken out, against
// the current directory when relative); the path itself when that fails.
WideText FullPath(const wchar_t* path);

// The folders that go with an installation's folder once empty, innermost
// first: folder, then, when top (the uppermost folder that its install made on
// the way; none when empty) is folder or holds it, each folder out to top
// (both made full, compared as the file system compares names; never a
// drive's root, which no install makes).
std::vector<WideText> FoldersToRemove(const wchar_t* folder, const wchar_t* top);

// Removes the folders in turn, each once it is empty, up to the first that
// cannot be removed (it holds something). True when the first is gone; false
// with the last error when it stays.
bool RemoveFolders(const std::vector<WideText>& folders);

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
