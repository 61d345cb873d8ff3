// The extraction when running programs hold the members it replaces: the
// user is asked whether to close them, and they are asked to close.
#pragma once

#include <cstdint>
#include <string>

struct TExtraction {
    // The members' sizes added up, in bytes.
    std::uint64_t installedBytes;
    // Whether the product's main program was running there and was closed.
    bool mainProgramClosed;
};

// Extracts the payload into DestDir as ExtractSetupFiles does. When a member
// is held by other programs that can be found, the user is asked whether to
// close them; on Yes they are asked to close and waited for
// (platform::ClosingPatience), then the extraction runs again from the start,
// and the product's main program, when it was closed, is started again if
// that fails. Raises the extraction's "Cannot create file" naming the member
// when none is found; naming the member and the programs that hold it on No,
// or when some still run after the wait.
TExtraction ExtractClosingHolders(const std::string& DestDir);
