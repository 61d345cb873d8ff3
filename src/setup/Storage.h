// The product's files carried inside the installer, and their extraction.
#pragma once

#include <string>

// The payload members' file names, in the order of their records.
extern const char* const SetupFiles[3];

// Inflates the installer's payload resource "SETUPFILES" and writes its three
// members into DestDir (an existing folder, no trailing separator), each under
// its name from SetupFiles. Every failure is raised with its message; what was
// written before it stays.
void ExtractSetupFiles(const std::string& DestDir);
