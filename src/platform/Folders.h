// Folders as the disk knows them, whatever the text that names them.
#pragma once

namespace platform {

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
