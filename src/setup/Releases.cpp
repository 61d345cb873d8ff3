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
        if (c == '.' && digits > 0 && part < 3) {
            ++part;
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < 9) {
            version.parts[part] = version.parts[part] * 10 + static_cast<unsigned>(c - '0');
            ++digits;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0) return std::nullopt;
    return version;
}

int CompareVersions(const TVersion& a, const TVersion& b) {
    for (int i = 0; i < 4; ++i)
        if (a.parts[i] != b.parts[i]) return a.parts[i] < b.parts[i] ? -1 : 1;
    return 0;
}

const TRelease* TInstalledReleases::Proposed() const {
    if (own && own->installed) return &*own;
    for (const TRelease& release : earlier)
        if (release.installed) return &release;
    return nullptr;
}

std::vector<const TRelease*> TInstalledReleases::Replaced() const {
    std::vector<const TRelease*> replaced;
    if (own) replaced.push_back(&*own);
    for (const TRelease& release : earlier) replaced.push_back(&release);
    return replaced;
}

namespace {

const char* const FamilyPrefix = PRODUCT_FAMILY " ";

std::string ReleaseKey(const std::string& name) { return PRODUCT_MAKER_KEY "\\" + name; }
std::string EntryKey(const std::string& name) { return UNINSTALL_LIST_KEY "\\" + name; }

// The version that a key's name gives its release; none when the name is not
// the family name, a space and a version.
std::optional<TVersion> ReleaseVersion(const std::string& name) {
    const std::size_t prefix = std::strlen(FamilyPrefix);
    if (name.size() <= prefix || !SameText(name.substr(0, prefix), FamilyPrefix)) return std::nullopt;
    return ParseVersion(name.substr(prefix));
}

// A release as its record names it.
TRelease ReadRelease(TRegistry& registry, const std::string& name, const TVersion& version) {
    TRelease release{name, version, std::nullopt, false, std::string()};
    if (!registry.OpenKeyReadOnly(ReleaseKey(name))) return release;
    const std::optional<std::string> folder = registry.ReadString("InstallDir");
    if (!folder || !IsFullPath(*folder)) return release;
    release.folder = folder;
    release.installed = FitsInstalledFiles(*folder) && IsFile(*folder + "\\" MAIN_EXE_NAME);
    release.createdFolder = registry.ReadString(CreatedFolderValue).value_or(std::string());
    return release;
}

void InsertLatestFirst(std::vector<TRelease>& releases, const TRelease& release) {
    auto place = releases.begin();
    while (place != releases.end() && CompareVersions(place->version, release.version) > 0) ++place;
    releases.insert(place, release);
}

}  // namespace

TInstalledReleases FindInstalledReleases() {
    TInstalledReleases found;
    const TVersion own = *ParseVersion(PRODUCT_VERSION);
    TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!registry.OpenKeyReadOnly(PRODUCT_MAKER_KEY)) return found;
    for (const std::string& name : registry.GetKeyNames()) {
        const std::optional<TVersion> version = ReleaseVersion(name);
        if (!version) continue;
        const TRelease release = ReadRelease(registry, name, *version);
        const int order = CompareVersions(*version, own);
        if (SameText(name, PRODUCT_NAME))
            found.own = release;
        else if (order < 0)
            InsertLatestFirst(found.earlier, release);
        else if (order > 0 && release.installed &&
                 (!found.later || CompareVersions(*version, found.later->version) > 0))
            found.later = release;
    }
    return found;
}

bool IsVacated(const std::string& Folder, const std::string& Dest) {
    return DirectoryExists(Folder) &&
           platform::DifferentFolders(platform::Wide(Folder).c_str(), platform::Wide(Dest).c_str());
}

TRemoval VacateFolder(const TRelease& Release, const std::string& Dest) {
    if (!Release.folder || !DirectoryExists(*Release.folder) ||
        platform::SameFolder(platform::Wide(*Release.folder).c_str(), platform::Wide(Dest).c_str()))
        return {};
    if (!IsVacated(*Release.folder, Dest)) return {{*Release.folder}, {}};
    return RemoveInstalledFiles(*Release.folder, Release.createdFolder);
}

TRemoval RemoveRelease(const TRelease& Release, const std::string& Dest) {
    const std::string entryKey = EntryKey(Release.name), releaseKey = ReleaseKey(Release.name);
    if (!Release.folder) return {{"HKEY_LOCAL_MACHINE\\" + entryKey, "HKEY_LOCAL_MACHINE\\" + releaseKey}, {}};
    TRemoval removal = VacateFolder(Release, Dest);
    for (const TShortcutFolder& shortcuts : ShortcutFolders) {
        const std::string link = DeleteSpecialFolderLink(Release.name, shortcuts.folderId, {*Release.folder, Dest});
        if (!link.empty()) removal.stayed.push_back(link);
    }
    TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    for (const std::string& key : {entryKey, releaseKey})
        if (!registry.DeleteKey(key)) {
            removal.stayed.push_back("HKEY_LOCAL_MACHINE\\" + key);
            break;
        }
    return removal;
}
