// Starting a program as the user at the desktop. An installer runs with the
// administrator rights it asked for, and a program it starts would inherit
// them; the shell that runs the desktop runs as the user who logged on,
// without them, and a program it starts runs so too.
#pragma once

#include <string>

namespace vcl {

// Starts the program that a command line names (the program's path, quoted),
// in this process's current directory, its window shown as show asks (an SW_
// value): through the application object of the shell that runs the desktop,
// which starts it as the desktop's user; when no such shell answers at any
// step, as platform::StartCommandLine starts it. Whether it started is not
// reported.
void StartAsDesktopUser(const std::string& program, int show);

}  // namespace vcl
