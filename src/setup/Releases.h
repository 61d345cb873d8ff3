// The product's releases installed on the machine, found by the identity that
// every release keeps: beneath the maker's key, a key named after each release
// ("Orvantis 2.0") that records its install folder (InstallDir), beside its
// entry of the same name in the list of installed programs and its shortcuts
// of that name. An install replaces the earlier releases; a later one it never
// replaces.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Storage.h"

// A release's version: numbers separated by dots, compared part by part as
// numbers, a part left out counting as 0 (2.0 = 2.0.0 < 2.1 < 2.9 < 2.10).
struct TVersion {
    unsigned parts[4];
};

// The version that text spells: one to four parts of one to nine digits; none
// for any other text (an empty part, a sign, a letter, a space).
std::optional<TVersion> ParseVersion(const std::string& text);

// Below 0, 0 or above 0 as a is earlier than, the same as or later than b.
int CompareVersions(const TVersion& a, const TVersion& b);

// The value of a release's key that names the uppermost folder its install
// created on the way to its folder (beside InstallDir), so that the folders
// go with the installation once empty.
extern const char* const CreatedFolderValue;

// Where a release stands beside this one.
enum class TReleaseOrder { Earlier, This, Later };

// A release of the product whose record was found.
struct TRelease {
    // Its product name: its key's, its entry's and its shortcuts' name.
    std::string name;
    TVersion version;
    TReleaseOrder order;
    // The folder that its record names, exactly as recorded: a full path;
    // empty when the record names no folder that can be found (no text, a
    // path that is not full).
    std::string folder;
    // Whether it is installed there: the path short enough for every file that
    // an install writes there, the folder holding the main program now.
    bool installed;
    // The uppermost folder that its install made on the way to its folder, as
    // recorded (a full path); empty when it made none; none when its install
    // did not record it (one from before the record), which counts its folder
    // as made, as the removal of such an installation always has.
    std::optional<std::string> createdFolder;
};

struct TInstalledReleases {
    // Every release whose record was found, this one's among them, the latest
    // first.
    std::vector<TRelease> found;

    // This release's own record; none without one.
    const TRelease* Own() const;
    // The latest later release that is installed; none when none is.
    const TRelease* Later() const;
    // The installation that an install replaces where it stands: this
    // release's, else the latest earlier release's that works; none on a
    // first install.
    const TRelease* Proposed() const;
};

// The releases recorded beneath the maker's key, in the registry view that the
// install writes. A key whose name is not the product's family name, a space
// and a version is passed over, and so is a record of this version under
// another name; a record that cannot be read names no folder.
TInstalledReleases FindInstalledReleases();

// Whether the product's files in Folder go once the product is installed in
// Dest: Folder is there, and is another folder than Dest on the disk.
bool IsVacated(const std::string& Folder, const std::string& Dest);

// The uppermost folder that the release's install made: as recorded, or its
// folder where its install did not record it.
std::string CreatedFolderOf(const TRelease& Release);

// Removes the product's files from the release's folder once the product is
// installed in Dest, as a move removes them (RemoveInstalledFiles, with the
// folders its install made), unless the folder is Dest on the disk or is gone.
// A folder that cannot be told apart from Dest is named as staying, and
// nothing is removed.
TRemoval VacateFolder(const TRelease& Release, const std::string& Dest);

// Removes an earlier release once this one is installed in Dest: its files
// (VacateFolder), its shortcuts, then its entry and, once the entry is gone,
// its key, so that a release that stays can be found again. A release whose
// record names no folder that can be found keeps everything: its entry still
// leads to its own uninstaller. Returns what stayed (files, the folder,
// shortcuts, keys) and what goes when Windows restarts.
TRemoval RemoveRelease(const TRelease& Release, const std::string& Dest);
