// Other releases of the product than the one built, installed as their own
// installers leave them: their records, their shortcuts and their files.
#pragma once

#include <string>

namespace testing_support {

// Versions relative to the release built (major.minor): two earlier ones,
// numbered so that only a comparison of numbers orders them (x.9 before
// x.10), and a later one.
extern const std::string EarlierVersion, EarliestVersion, LaterVersion;

// The product's name in a release of that version: its key's, its entry's
// and its shortcuts' name.
std::string ReleaseName(const std::string& version);
std::string ReleaseKey(const std::string& version);
std::string ReleaseEntryKey(const std::string& version);
// The release's shortcut in a shell folder (a CSIDL value).
std::string ReleaseLink(const std::string& version, int folderId);

// The record of a release installed in dir, as its install writes it:
// InstallDir under its key beneath the maker's, its entry's name and
// uninstaller.
void RecordRelease(const std::string& version, const std::string& dir);
// A release installed in dir: its three files (with bytes of its own), its
// record and its shortcuts in the Startup, Start menu and Desktop folders.
void InstallRelease(const std::string& version, const std::string& dir);
// Writes a REG_SZ value under a key beneath HKEY_LOCAL_MACHINE, creating it.
void SetRegistryText(const std::string& key, const char* name, const std::string& text);
// Whether a key exists beneath HKEY_LOCAL_MACHINE.
bool KeyExists(const std::string& key);
// Whether anything of the release stays: its key, its entry, a shortcut.
bool ReleaseLeftAnything(const std::string& version);

// A machine without any release: no key beneath the maker's, no entry and no
// shortcut of the product's family name.
void ForgetReleases();

}  // namespace testing_support
