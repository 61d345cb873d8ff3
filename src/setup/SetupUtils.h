// Path operations on the destination folder, and shell links.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vcl/Classes.h"

// Whether a character separates a path's components: "\" or "/".
bool IsPathSeparator(char c);

// Cuts a path at every "\" and "/" into its components; a trailing separator
// leaves no empty component behind.
std::unique_ptr<vcl::TStringList> SplitPath(const std::string& path);

// The longest leading part of a path that exists as a directory (the first
// component at least, untested).
std::string GetExistingDir(const std::string& path);

// Creates every missing directory along a path, from its second component on,
// each with the permissions of the system's program folders (none inherited
// from its parent). Returns the uppermost directory it created; empty when it
// created none.
std::string CreateDirPath(const std::string& path);

// Whether a path is full: "C:\..." or "\\server\share\...", which neither the
// current directory nor a drive's current folder completes.
bool IsFullPath(const std::string& path);

// Whether a path names an existing directory.
bool DirectoryExists(const std::string& path);

// Whether a path names an existing file (not a directory).
bool IsFile(const std::string& path);

// Whether a path keeps within the system's limit (MAX_PATH - 1 UTF-16 units)
// both as written, as the registry and the shortcuts carry it, and as the
// system resolves it to open the file: against the current directory when
// relative, with "." and ".." taken out.
bool FitsMaxPath(const std::string& path);

// The Windows directory; empty when the system cannot tell it.
std::string GetWindowsDir();

// A shell folder that holds the product's shortcuts (a CSIDL value), and
// whether its link starts the product minimised.
struct TShortcutFolder {
    int folderId;
    bool minimized;
};
// The Startup folder (minimised), the Start menu and the desktop, in the order
// in which the setup window offers them.
extern const TShortcutFolder ShortcutFolders[3];

// Writes a shell link at LinkFile (replacing a file of that name) that starts
// Target and carries Description; a minimised link starts the program
// minimised without taking the focus.
void CreateLink(const std::string& Target, const std::string& LinkFile, const std::string& Description,
                bool Minimized);

// Writes a shell link named Name (".lnk" added), described by Name, into the
// shell's special folder FolderId (a CSIDL value).
void CreateSpecialFolderLink(const std::string& Target, const std::string& Name, int FolderId,
                             bool Minimized);

// Whether a link named Name (".lnk" added) stands in the shell's special
// folder FolderId and starts Program (platform::LinkStartsProgram): the
// product's own, not a user's link of the same name; false also when the
// shell cannot find that folder.
bool SpecialFolderLinkStarts(const std::string& Name, int FolderId, const std::string& Program);

// Deletes the link named Name (".lnk" added) from the shell's special folder
// FolderId when it starts one of Programs; any other file of that name, a
// user's own link among them, stays. Returns the link file when it is the
// product's and stays there (it could not be deleted); empty otherwise.
std::string DeleteSpecialFolderLink(const std::string& Name, int FolderId, const std::vector<std::string>& Programs);
