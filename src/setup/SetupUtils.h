// Path operations on the destination folder, and shell links.
#pragma once

#include <memory>
#include <string>

#include "vcl/Classes.h"

// Cuts a path at every "\" and "/" into its components; a trailing separator
// leaves no empty component behind.
std::unique_ptr<vcl::TStringList> SplitPath(const std::string& path);

// The longest leading part of a path that exists as a directory (the first
// component at least, untested).
std::string GetExistingDir(const std::string& path);

// Creates every missing directory along a path, from its second component on.
void CreateDirPath(const std::string& path);

// The Windows directory; empty when the system cannot tell it.
std::string GetWindowsDir();
