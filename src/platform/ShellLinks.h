// Shell links as the product's programs read them: which program a link
// starts.
#pragma once

#include <vector>

#include "Unicode.h"

namespace platform {

// The paths by which a shell link names its target: its link information and
// its item list; none for a file that is no link that can be read. Each may be
// wrong where the other is right: Wine writes the link information in the
// system's code page only ("?" for other letters), and makes the item list
// wrong for a target given relative or with two separators in a row, both of
// which an install may give; Windows keeps both exact.
std::vector<WideText> LinkTargets(const wchar_t* link);

// Whether the link starts a program of folder: a target's folder is folder on
// the disk, or, where that cannot be told (a folder gone), by its path as the
// file system compares names. A link of the product's name that starts
// something else is the user's own.
bool LinkStartsFrom(const wchar_t* link, const wchar_t* folder);

}  // namespace platform
