// The product's files carried inside the installer, and their extraction.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vcl/SysUtils.h"

// The payload members' file names, in the order of their records.
extern const char* const SetupFiles[3];

// The names under which the members are written before they take their own,
// and under which the members they replace are kept until all are placed: a
// prefix of the product's own, so that they are not taken for a user's files,
// and never longer than a member's name, so that they fit wherever the
// members fit.
extern const char* const StagingFiles[3];
extern const char* const BackupFiles[3];

// Whether every file that an install writes into DestDir has a path within
// the system's limit (SetupUtils' FitsMaxPath): each member (the first is the
// shortcuts' target, the last the uninstaller that the list of installed
// programs starts) and each staging file.
bool FitsInstalledFiles(const std::string& DestDir);

// An existing member that another program holds open (a running program, a
// loaded library) beyond the extraction's patience: "Cannot create file"
// with the member's path, as any member that cannot be replaced.
class EFileInUse : public vcl::EFCreateError {
public:
    using vcl::EFCreateError::EFCreateError;
};

// Inflates the installer's payload resource "SETUPFILES" and writes its three
// members into DestDir (an existing folder, no trailing separator), each under
// its name from SetupFiles. Nothing there is replaced until every member has
// been written in full under its staging name and the payload's checksum
// verified, and every existing member can be replaced (checked before the
// payload is read, and again at the end); then each is moved over its
// member's name in one step, the member's old file kept under its backup
// name. A member's check or move that another program holds up is tried
// again for a moment; a move refused for good puts every member already moved
// back as it was. Every failure is raised with its message and leaves the
// members as they were (only a member whose putting back was refused too
// stays new, whole); a member that another program holds at a check is
// raised as EFileInUse. The staging and backup files are deleted on every way
// out, as are those that a killed earlier run left (before anything is
// written). Every file is written, moved or deleted only once checked to be
// the plain file of DestDir that its name says (platform/CheckedFiles.h); a
// staging, backup or member name that is something else (a link, a folder, a
// second name of another file) is left untouched and raises "Cannot create
// file" naming the member. Returns the members' sizes added up, in bytes.
std::uint64_t ExtractSetupFiles(const std::string& DestDir);

// What a removal of an installation left: paths that stay (files, the folder
// when it stays empty), and files still in use that go when Windows restarts.
struct TRemoval {
    std::vector<std::string> stayed;
    std::vector<std::string> atRestart;
};

// Removes the product's installation from Folder (no trailing separator),
// left behind when the product was installed into another folder: its
// members, their staging and backup files, then the folders that its install
// made for it (platform::FoldersToRemove out to CreatedFolder: Folder itself
// for an install that did not record them; none for one that made none), each
// once it is empty. No other file is touched: a folder that holds anything
// else stays, with it. A file in use is tried again for a moment, then, once
// checked to be that plain file, scheduled for deletion when Windows
// restarts, with the folders after it. While the main program or the hook
// library stays, so does the uninstaller, which can remove them later.
TRemoval RemoveInstalledFiles(const std::string& Folder, const std::string& CreatedFolder);
