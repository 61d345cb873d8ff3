// The extraction when running programs hold the members it replaces, or the
// files of the installations that the install removes once complete: the user
// is asked whether to close them, and they are asked to close.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The product's main program that the installer closed for an install. It
// starts again, from where it ran, when the owner goes without Keep: whatever
// way the install then ends without going through. Once the install has gone
// through, Keep leaves it closed, and the installer starts the new one.
class TClosedProduct {
public:
    TClosedProduct() = default;
    ~TClosedProduct();
    TClosedProduct(const TClosedProduct&) = delete;
    TClosedProduct& operator=(const TClosedProduct&) = delete;

    // Notes the main program (its full path) that has ended on request; the
    // first noted is the one started again.
    void Note(const std::string& mainProgram);
    bool Closed() const { return !mainProgram_.empty(); }
    void Keep() { kept_ = true; }

private:
    std::string mainProgram_;
    bool kept_ = false;
};

// Extracts the payload into DestDir as ExtractSetupFiles does, and returns the
// members' sizes added up. The programs that hold the members of DestDir, or
// of the folders Vacated (installations removed once the install is complete:
// a move), are found together before anything is written when Vacated is not
// empty, and otherwise when a member in DestDir is held; the user is asked
// once whether to close them, and on Yes they are asked to close and waited
// for (platform::ClosingPatience), the product's main program among them
// noted in Closed. Raises "Cannot create file" naming the member when nothing
// that holds it is found; on No, or when some still run after the wait, each
// file that they hold ("Cannot create file" for a member, "Cannot remove
// file" for a file of a vacated folder) with the programs that hold it.
std::uint64_t ExtractClosingHolders(const std::string& DestDir, const std::vector<std::string>& Vacated,
                                    TClosedProduct& Closed);
