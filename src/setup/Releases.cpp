/*
 * Reads release records from the registry into a list sorted latest first, answers which release
 * an install would replace or yield to, and removes old releases. FindInstalledReleases turns key
 * names into versions and reads each record. Own, Later and Proposed then search that list and
 * return pointers into it, so they hold only while the list is unchanged. RemoveRelease works
 * through VacateFolder for the files, then takes the shortcuts and the keys, gathering what stayed
 * into one TRemoval.
 */
#include "Releases.h"

#include <cstring>

#include "Product.h"
#include "SetupUtils.h"
#include "Storage.h"
#include "platform/Folders.h"
#include "vcl/Registry.h"
#include "vcl/SysUtils.h"

using namespace vcl;

const char* const CreatedFolderValue = "CreatedFolder";

std::optional<TVersion> ParseVersion(const std::string& text) {
    TVersion version = {};
    unsigned part = 0, digits = 0;
    for (char c : text) {
        // A dot counts only after a digit and before the fourth part, so "2..1", ".5" and
        // "1.2.3.4.5" reach the refusal below.
        if (c == '.' && digits > 0 && part < 3) {
            ++part;
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < 9) {
            // Nine digits reach at most 999999999, which fits an unsigned int, so the sum cannot
            // wrap. "2.10" gives {2, 10, 0, 0}.
            version.parts[part] = version.parts[part] * 10 + static_cast<unsigned>(c - '0');
            ++digits;
        } else {
            return std::nullopt;
        }
    }
    // Catches empty text and a trailing dot such as "2.", where the last part has no digits.
    if (digits == 0) return std::nullopt;
    return version;
}

int CompareVersions(const TVersion& a, const TVersion& b) {
    for (int i = 0; i < 4; ++i)
        if (a.parts[i] != b.parts[i]) return a.parts[i] < b.parts[i] ? -1 : 1;
    return 0;
}

namespace {

// The first of the releases that the test picks; none when none does.
template <class Test>
const TRelease* FirstWhere(const std::vector<TRelease>& releases, Test test) {
    for (const TRelease& release : releases)
        if (test(release)) return &release;
    return nullptr;
}

const char* const FamilyPrefix = PRODUCT_FAMILY " ";

std::string ReleaseKey(const std::string& name) { return PRODUCT_MAKER_KEY "\\" + name; }
std::string EntryKey(const std::string& name) { return UNINSTALL_LIST_KEY "\\" + name; }

// The version that a key's name gives its release; none when the name is not
// the family name, a space and a version.
std::optional<TVersion> ReleaseVersion(const std::string& name) {
    const std::size_t prefix = std::strlen(FamilyPrefix);
    // The length test refuses a name with nothing after the prefix. The family name matches in any
    // letter case.
    if (name.size() <= prefix || !SameText(name.substr(0, prefix), FamilyPrefix)) return std::nullopt;
    return ParseVersion(name.substr(prefix));
}

// A release as its record names it.
TRelease ReadRelease(TRegistry& registry, const std::string& name, const TVersion& version, TReleaseOrder order) {
    // Starts as a release with no folder, not installed and with no created folder recorded; each
    // early return below hands back that state.
    TRelease release{name, version, order, std::string(), false, std::nullopt};
    if (!registry.OpenKeyReadOnly(ReleaseKey(name))) return release;
    const std::string folder = registry.ReadString("InstallDir").value_or(std::string());
    if (!IsFullPath(folder)) return release;
    release.folder = folder;
    release.installed = FitsInstalledFiles(folder) && IsFile(folder + "\\" MAIN_EXE_NAME);
    // A missing value stays distinct from an empty one: CreatedFolderOf falls back to the install
    // folder only when the value is missing.
    release.createdFolder = registry.ReadString(CreatedFolderValue);
    // A folder that is not a full path could name any folder: none is known.
    if (release.createdFolder && !IsFullPath(*release.createdFolder)) release.createdFolder = std::string();
    return release;
}

}  // namespace

TInstalledReleases FindInstalledReleases() {
    TInstalledReleases releases;
    // Dereferenced without a test, so PRODUCT_VERSION must be text that ParseVersion accepts.
    const TVersion own = *ParseVersion(PRODUCT_VERSION);
    TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!registry.OpenKeyReadOnly(PRODUCT_MAKER_KEY)) return releases;
    for (const std::string& name : registry.GetKeyNames()) {
        const std::optional<TVersion> version = ReleaseVersion(name);
        if (!version) continue;
        const int order = CompareVersions(*version, own);
        const bool isThis = SameText(name, PRODUCT_NAME);
        // A record of this version under another name is none of the product's.
        if (order == 0 && !isThis) continue;
        // Skips the releases later than this one, which keeps the list sorted: with 3.0 and 1.0
        // present, 2.0 goes in before 1.0. Later and Proposed rely on this order, as they take the
        // first match.
        auto place = releases.found.begin();
        while (place != releases.found.end() && CompareVersions(place->version, *version) > 0) ++place;
        releases.found.insert(place, ReadRelease(registry, name, *version,
                                                 isThis      ? TReleaseOrder::This
                                                 : order < 0 ? TReleaseOrder::Earlier
                                                             : TReleaseOrder::Later));
    }
    return releases;
}

const TRelease* TInstalledReleases::Own() const {
    return FirstWhere(found, [](const TRelease& release) { return release.order == TReleaseOrder::This; });
}

const TRelease* TInstalledReleases::Later() const {
    return FirstWhere(found, [](const TRelease& release) {
        return release.order == TReleaseOrder::Later && release.installed;
    });
}

const TRelease* TInstalledReleases::Proposed() const {
    const TRelease* own = Own();
    // A record of this release whose program is gone does not count, and the search goes on to the
    // earlier releases.
    if (own && own->installed) return own;
    return FirstWhere(found, [](const TRelease& release) {
        return release.order == TReleaseOrder::Earlier && release.installed;
    });
}

std::string CreatedFolderOf(const TRelease& Release) { return Release.createdFolder.value_or(Release.folder); }

bool IsVacated(const std::string& Folder, const std::string& Dest) {
    return DirectoryExists(Folder) &&
           platform::DifferentFolders(platform::Wide(Folder).c_str(), platform::Wide(Dest).c_str());
}

TRemoval VacateFolder(const TRelease& Release, const std::string& Dest) {
    if (Release.folder.empty() || !DirectoryExists(Release.folder) ||
        platform::SameFolder(platform::Wide(Release.folder).c_str(), platform::Wide(Dest).c_str()))
        return {};
    // Neither test has settled the matter here: the folder was not found to be the same as Dest,
    // nor to be different. Deleting could then hit the files just installed.
    if (!IsVacated(Release.folder, Dest)) return {{Release.folder}, {}};
    return RemoveInstalledFiles(Release.folder, CreatedFolderOf(Release));
}

TRemoval RemoveRelease(const TRelease& Release, const std::string& Dest) {
    const std::string entryKey = EntryKey(Release.name), releaseKey = ReleaseKey(Release.name);
    // Returns before anything is touched, naming both keys as staying.
    if (Release.folder.empty()) return {{"HKEY_LOCAL_MACHINE\\" + entryKey, "HKEY_LOCAL_MACHINE\\" + releaseKey}, {}};
    TRemoval removal = VacateFolder(Release, Dest);
    for (const TShortcutFolder& shortcuts : ShortcutFolders) {
        // A link of the old name is deleted if it starts the program in either the old folder or
        // Dest; a link to anything else is kept.
        const std::string link = DeleteSpecialFolderLink(
            Release.name, shortcuts.folderId, {Release.folder + "\\" MAIN_EXE_NAME, Dest + "\\" MAIN_EXE_NAME});
        if (!link.empty()) removal.stayed.push_back(link);
    }
    TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    // The entry goes first, and a failure stops the loop, so the release's key is left for
    // FindInstalledReleases to find on a later run.
    for (const std::string& key : {entryKey, releaseKey})
        if (!registry.DeleteKey(key)) {
            removal.stayed.push_back("HKEY_LOCAL_MACHINE\\" + key);
            break;
        }
    return removal;
}
