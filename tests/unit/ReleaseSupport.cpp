/*
 * Sets up, checks and removes traces of product releases: registry records, files and shortcuts,
 * all under names built from a version. InstallRelease writes the files, has RecordRelease write
 * the registry part and then adds the shortcuts. ReleaseLeftAnything and ForgetReleases go through
 * the same list of shortcut folders, so a folder added there is covered by all three.
 */
#include "ReleaseSupport.h"

#include "Product.h"
#include "TestSupport.h"
#include "platform/Handles.h"
#include "setup/SetupUtils.h"

namespace testing_support {
namespace {

// The low byte is the minor version and the bits above it the major: 0x0203 would be 2.3.
const int OwnMajor = PRODUCT_VERSION_NUMBER >> 8, OwnMinor = PRODUCT_VERSION_NUMBER & 0xff;
// The earlier versions use the major number less one, which for major 0 would give a negative
// number that is no version.
static_assert(PRODUCT_VERSION_NUMBER >> 8 >= 1, "the tests name earlier releases of the major version before");

std::string Version(int major, int minor) { return std::to_string(major) + "." + std::to_string(minor); }

const int LinkFolders[] = {CSIDL_STARTUP, CSIDL_STARTMENU, CSIDL_DESKTOP};

}  // namespace

void SetRegistryText(const std::string& key, const char* name, const std::string& text) {
    HKEY opened;
    // When the key cannot be created nothing is written and no failure is reported; a test notices
    // only by what it reads later.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, platform::Wide(key).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &opened, nullptr) != ERROR_SUCCESS)
        return;
    const platform::WideText data = platform::Wide(text);
    // The size counts bytes and includes the NUL: "1.9" takes 8.
    RegSetValueExW(opened, platform::Wide(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(opened);
}

// For a build numbered 2.0 these are 1.10, 1.9 and 2.1. They are filled at run time, so
// initialisers of globals in other source files must not rely on them.
const std::string EarlierVersion = Version(OwnMajor - 1, 10), EarliestVersion = Version(OwnMajor - 1, 9),
                  LaterVersion = Version(OwnMajor, OwnMinor + 1);

std::string ReleaseName(const std::string& version) { return PRODUCT_FAMILY " " + version; }
std::string ReleaseKey(const std::string& version) { return PRODUCT_MAKER_KEY "\\" + ReleaseName(version); }
std::string ReleaseEntryKey(const std::string& version) { return UNINSTALL_LIST_KEY "\\" + ReleaseName(version); }

std::string ReleaseLink(const std::string& version, int folderId) {
    return ShellFolder(folderId) + "\\" + ReleaseName(version) + ".lnk";
}

void RecordRelease(const std::string& version, const std::string& dir) {
    SetRegistryText(ReleaseKey(version), "InstallDir", dir);
    SetRegistryText(ReleaseEntryKey(version), "DisplayName", ReleaseName(version));
    SetRegistryText(ReleaseEntryKey(version), "UninstallString", "\"" + dir + "\\" UNINSTALLER_NAME "\"");
}

void InstallRelease(const std::string& version, const std::string& dir) {
    CreateDirPath(dir);
    // Each file's content names its release and itself, so a test can tell whose file lies in a
    // folder.
    for (const char* member : {MAIN_EXE_NAME, HOOK_DLL_NAME, UNINSTALLER_NAME})
        WriteBytes(dir + "\\" + member, ReleaseName(version) + "'s " + member);
    RecordRelease(version, dir);
    for (int folderId : LinkFolders)
        CreateSpecialFolderLink(dir + "\\" MAIN_EXE_NAME, ReleaseName(version), folderId, folderId == CSIDL_STARTUP);
}

bool KeyExists(const std::string& key) {
    HKEY opened;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, platform::Wide(key).c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

bool ReleaseLeftAnything(const std::string& version) {
    // Only the registry and the shortcuts are looked at; files left in the release's folder do not
    // count.
    bool left = KeyExists(ReleaseKey(version)) || KeyExists(ReleaseEntryKey(version));
    for (int folderId : LinkFolders) left = left || FileExists(ReleaseLink(version, folderId));
    return left;
}

void ForgetReleases() {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, platform::Wide(PRODUCT_MAKER_KEY).c_str());
    // The uninstall list is shared with other programs, so just the entries of these four versions
    // are deleted; a test that records another version there must remove it itself.
    for (const std::string& version : {EarliestVersion, EarlierVersion, std::string(PRODUCT_VERSION), LaterVersion})
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, platform::Wide(ReleaseEntryKey(version)).c_str());
    for (int folderId : LinkFolders) {
        const std::string folder = ShellFolder(folderId);
        platform::FindHandle found(platform::Wide(folder + "\\" PRODUCT_FAMILY " *.lnk").c_str());
        for (bool more = found.Found(); more; more = found.Next())
            DeleteFileW(platform::Wide(folder + "\\" + platform::Utf8(found.Entry().cFileName)).c_str());
    }
}

}  // namespace testing_support
