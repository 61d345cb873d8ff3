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

// Whether the link starts program (a full path): a target is that path as the
// file system compares names, or has the program's file name in the same
// folder on the disk, however spelt (only then is the target's folder opened:
// a link to something else never waits on a network). A link of the
// product's name that starts something else is the user's own. False for an
// empty program.
bool LinkStartsProgram(const wchar_t* link, const wchar_t* program);

}  // namespace platform
