// The product's files carried inside the installer, and their extraction.
#pragma once

#include <cstdint>
#include <string>

// The payload members' file names, in the order of their records.
extern const char* const SetupFiles[3];

// The names under which the members are written before they take their own:
// a prefix of the product's own, so that they are not taken for a user's
// files, and never longer than a member's name, so that a staging file fits
// wherever its member fits.
extern const char* const StagingFiles[3];

// Inflates the installer's payload resource "SETUPFILES" and writes its three
// members into DestDir (an existing folder, no trailing separator), each under
// its name from SetupFiles. Nothing there is replaced until every member has
// been written in full under its staging name and the payload's checksum
// verified, and every existing member can be replaced (checked before the
// payload is read, and again at the end); then each is moved over
// its member's name in one step. Every failure is raised with its message;
// before that last step it leaves the folder as it was, and during it the
// members already moved stay. Staging files left by an earlier run that was
// killed are deleted. Returns the members' sizes added up, in bytes.
std::uint64_t ExtractSetupFiles(const std::string& DestDir);
