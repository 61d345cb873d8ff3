#include "Main.h"

#include <algorithm>
#include <vector>

#include "FolderDlgs.h"
#include "Holders.h"
#include "Product.h"
#include "Releases.h"
#include "SetupUtils.h"
#include "Storage.h"
#include "platform/Folders.h"
#include "platform/InstallationLock.h"
#include "vcl/Application.h"
#include "vcl/DesktopShell.h"
#include "vcl/Dialogs.h"
#include "vcl/Registry.h"
#include "vcl/SysUtils.h"

using namespace vcl;

const char* const ProductName = PRODUCT_NAME;
const char* const ProductVersion = PRODUCT_VERSION;
const char* const ProductMaker = PRODUCT_MAKER;
const char* const ProductRegKey = PRODUCT_REG_KEY;
const char* const UninstallRegKey = UNINSTALL_REG_KEY;
// The same names as the payload's first and last members.
const char* const MainExeName = MAIN_EXE_NAME;
const char* const UninstallerName = UNINSTALLER_NAME;

TSetupWnd::TSetupWnd(IFormOwner& Owner) : TForm("TSETUPWND", Owner) {
    Bind("btCancel", btCancel);
    Bind("btInstall", btInstall);
    Bind("GroupBox1", GroupBox1);
    Bind("btBrowse", btBrowse);
    Bind("lbNotice", lbNotice);
    Bind("GroupBox2", GroupBox2);
    Bind("cbStartup", cbStartup);
    Bind("cbStart", cbStart);
    Bind("cbDesktop", cbDesktop);
    Bind("lbDest", lbDest);
    Bind("cbLaunch", cbLaunch);
    Event("btCancelClick", &TSetupWnd::btCancelClick);
    Event("btInstallClick", &TSetupWnd::btInstallClick);
    Event("FormCreate", &TSetupWnd::FormCreate);
    Event("btBrowseClick", &TSetupWnd::btBrowseClick);
    Load();
}

void TSetupWnd::btCancelClick(TObject*) { Close(); }

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Today's local date as the list of installed programs reads it: yyyymmdd.
std::string Today() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return Format("%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
}

// The product's entry in the list of installed programs, written whole: this
// installation's values, and then no other. Values that an earlier version
// wrote and this one does not (a quiet uninstall command, a modify command,
// naming files that are gone) would mislead whatever reads the entry. They go
// only after every value of this installation is written, so that the entry
// never lacks its uninstall command; one that cannot be deleted stays.
class TUninstallEntry {
public:
    explicit TUninstallEntry(TRegistry& registry) : registry_(registry) {}

    void WriteString(const char* name, const std::string& value) {
        registry_.WriteString(name, value);
        written_.push_back(name);
    }
    void WriteInteger(const char* name, std::uint32_t value) {
        registry_.WriteInteger(name, value);
        written_.push_back(name);
    }
    void DeleteOtherValues() {
        for (const std::string& name : registry_.GetValueNames())
            if (std::none_of(written_.begin(), written_.end(),
                             [&name](const std::string& own) { return SameText(own, name); }))
                registry_.DeleteValue(name);
    }

private:
    TRegistry& registry_;
    std::vector<std::string> written_;
};

// Records the installation folder under the product's key, with the uppermost
// folder made on the way to it (empty: a folder of the user's), and the product
// in the system's list of installed programs: what it is, who makes it, where
// it stands, its icon, its size on disk (the members' bytes, in KiB rounded
// up) and the day it was installed; it offers no change or repair. Whether a
// key opens is not asked: a key that cannot be opened leaves none open, and
// the write that follows then fails with the name of its value, which is the
// error the user sees.
void RecordInstallation(const std::string& dest, const std::string& createdFolder, std::uint64_t installedBytes) {
    TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    registry.OpenKey(ProductRegKey);
    registry.WriteString("InstallDir", dest);
    registry.WriteString(CreatedFolderValue, createdFolder);
    registry.CloseKey();
    registry.OpenKey(UninstallRegKey);
    TUninstallEntry entry(registry);
    entry.WriteString("DisplayName", ProductName);
    entry.WriteString("UninstallString", Quoted(dest + "\\" + UninstallerName));
    entry.WriteString("DisplayVersion", ProductVersion);
    entry.WriteString("Publisher", ProductMaker);
    entry.WriteString("DisplayIcon", dest + "\\" + MainExeName + ",0");
    entry.WriteString("InstallLocation", dest);
    entry.WriteInteger("EstimatedSize", static_cast<std::uint32_t>((installedBytes + 1023) / 1024));
    entry.WriteString("InstallDate", Today());
    entry.WriteInteger("NoModify", 1);
    entry.WriteInteger("NoRepair", 1);
    entry.DeleteOtherValues();
}

// The process's current directory; empty when it cannot be told.
platform::WideText CurrentDirectory() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = platform::services().GetCurrentDirectoryW(MAX_PATH, path);
    return length > 0 && length < MAX_PATH ? platform::WideText(path) : platform::WideText();
}

// Moves the current directory (where the folder chooser may have left it)
// out of an installed folder, which a move or an earlier release's removal
// removes, into the destination, before the install: the system refuses to
// remove a process's current directory, and under Wine the folder stays held
// after the install's steps ran in it, even once the process has left it.
void LeaveInstalledFolders(const TInstalledReleases& releases, const std::string& newHome) {
    const platform::WideText current = CurrentDirectory();
    for (const TRelease& release : releases.found)
        if (release.order != TReleaseOrder::Later && !release.folder.empty() &&
            platform::SameFolder(current.c_str(), platform::Wide(release.folder).c_str()))
            platform::services().SetCurrentDirectoryW(platform::Wide(newHome).c_str());
}

// Why the installer ends at its start when a later release is installed.
std::string LaterReleaseInstalled(const TRelease& later) {
    return Format("%s is already installed on this computer, in %s.\n\n"
                  "This program would put %s, an earlier release, in its place, so it stops here. "
                  "Nothing has been changed.",
                  later.name.c_str(), later.folder.c_str(), ProductName);
}

// The box of each shortcut folder, in the order of ShortcutFolders.
TCheckBox* TSetupWnd::*const ShortcutBoxes[3] = {&TSetupWnd::cbStartup, &TSetupWnd::cbStart, &TSetupWnd::cbDesktop};

}  // namespace

void TSetupWnd::btInstallClick(TObject*) {
    // Whatever goes wrong along the folder (a path too long for the files it
    // would hold, an empty path, a missing drive, a file in the way, no right
    // to create), the user learns one thing: the folder cannot be used.
    try {
        if (!FitsInstalledFiles(lbDest->Caption())) throw Exception("Path too long");
        const std::string created = CreateDirPath(lbDest->Caption());
        // Made full against the current directory, as the install resolves a
        // relative destination: the uninstaller knows no other.
        if (!created.empty())
            createdFolders_.push_back(platform::Utf8(platform::FullPath(platform::Wide(created).c_str()).c_str()));
    } catch (...) {
        throw Exception("Invalid destination folder");
    }
    LeaveInstalledFolders(releases_, lbDest->Caption());
    // The product closed for the install runs again if the install does not go
    // through.
    TClosedProduct closed;
    const std::uint64_t installedBytes = ExtractClosingHolders(lbDest->Caption(), FoldersToVacate(), closed);
    RecordInstallation(lbDest->Caption(), UppermostCreatedFolder(), installedBytes);
    const std::string mainExe = lbDest->Caption() + "\\" + MainExeName;
    for (int i = 0; i < 3; ++i)
        if ((this->*ShortcutBoxes[i])->Checked())
            CreateSpecialFolderLink(mainExe, ProductName, ShortcutFolders[i].folderId, ShortcutFolders[i].minimized);
    const std::string unremovedShortcuts = RemoveUntickedShortcuts();
    const std::string unremovedFiles = RemoveEarlierInstallation();
    const std::string unremovedReleases = RemoveEarlierReleases();
    ShowMessage(Format("%s has been installed.", ProductName) + unremovedShortcuts + unremovedFiles +
                unremovedReleases);
    // A product closed for the install runs again, from the new installation,
    // once, whether asked or not.
    closed.Keep();
    if (cbLaunch->Checked() || closed.Closed()) StartAsDesktopUser(Quoted(mainExe), SW_SHOW);
    Close();
}

namespace {

// The paths, one on a line, each after a line break.
std::string Lines(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& path : paths) text += "\n" + path;
    return text;
}

// What the success message adds about an installation that could not be
// removed whole (named at the start of a sentence as What, within one as
// what): what stayed, and the files that go when Windows restarts.
std::string Unremoved(const std::string& What, const std::string& what, const TRemoval& removal) {
    std::string text;
    if (!removal.stayed.empty())
        text += "\n\n" + What + " could not be removed whole. These stayed:" + Lines(removal.stayed);
    if (!removal.atRestart.empty())
        text += "\n\nThese files of " + what + " are still in use and will be removed when Windows restarts:" +
                Lines(removal.atRestart);
    return text;
}

}  // namespace

// The folders whose installations the install removes once complete: this
// release's own installation elsewhere (a move), and the earlier releases'
// folders that are not the destination.
std::vector<std::string> TSetupWnd::FoldersToVacate() const {
    std::vector<std::string> folders;
    for (const TRelease& release : releases_.found) {
        const bool replaced = release.order == TReleaseOrder::Earlier ||
                              (release.order == TReleaseOrder::This && release.installed);
        if (replaced && !release.folder.empty() && IsVacated(release.folder, lbDest->Caption()))
            folders.push_back(release.folder);
    }
    return folders;
}

// The uppermost folder made on the way to the destination, to be recorded:
// the outermost of those that lead to it, of the folders that this window's
// installs created (an attempt that failed too) and those that the
// installations it replaces made (a reinstall, an upgrade in place, a move
// within the folders that the first install made); empty for a folder of the
// user's. Only a full path: a relative one would name another folder for the
// uninstaller.
std::string TSetupWnd::UppermostCreatedFolder() const {
    std::vector<std::string> candidates = createdFolders_;
    for (const TRelease& release : releases_.found)
        if (release.order != TReleaseOrder::Later && !release.folder.empty())
            candidates.push_back(CreatedFolderOf(release));
    const platform::WideText dest = platform::Wide(lbDest->Caption());
    std::string uppermost;
    std::size_t outermost = 0;
    for (const std::string& candidate : candidates) {
        const std::size_t reach = platform::FoldersToRemove(dest.c_str(), platform::Wide(candidate).c_str()).size();
        if (IsFullPath(candidate) && reach > outermost) {
            uppermost = candidate;
            outermost = reach;
        }
    }
    return uppermost;
}

// Removes the product's shortcut from the folder of every box left unticked,
// so that what the window showed is what stays, and the next start shows the
// same ticks: a link that starts the installation (or the one it replaces in
// another folder), never a user's own link of the same name.
std::string TSetupWnd::RemoveUntickedShortcuts() {
    std::vector<std::string> programs{lbDest->Caption() + "\\" + MainExeName};
    const TRelease* own = releases_.Own();
    if (own && !own->folder.empty()) programs.push_back(own->folder + "\\" + MainExeName);
    std::vector<std::string> stayed;
    for (int i = 0; i < 3; ++i) {
        if ((this->*ShortcutBoxes[i])->Checked()) continue;
        const std::string linkFile = DeleteSpecialFolderLink(ProductName, ShortcutFolders[i].folderId, programs);
        if (!linkFile.empty()) stayed.push_back(linkFile);
    }
    if (stayed.empty()) return std::string();
    return "\n\nThese shortcuts could not be removed:" + Lines(stayed);
}

// When the product was installed in another folder than the one just
// installed into, removes that first copy, so that one installation remains.
// Another spelling of the same folder is the same folder: its identity on the
// disk decides, never its text.
std::string TSetupWnd::RemoveEarlierInstallation() {
    const TRelease* own = releases_.Own();
    if (!own || !own->installed) return std::string();
    return Unremoved("The earlier installation in " + own->folder, "the earlier installation in " + own->folder,
                     VacateFolder(*own, lbDest->Caption()));
}

// Removes every earlier release, so that this one alone is installed: its
// files wherever they are not this installation's, its shortcuts, its key and
// its entry in the list of installed programs.
std::string TSetupWnd::RemoveEarlierReleases() {
    std::string unremoved;
    for (const TRelease& release : releases_.found)
        if (release.order == TReleaseOrder::Earlier)
            unremoved += Unremoved(release.name, release.name, RemoveRelease(release, lbDest->Caption()));
    return unremoved;
}

// Proposes the folder where the product is installed (this release, else the
// latest earlier one), with the shortcuts that release has now; on a first
// install, Program Files on the Windows drive and the form's ticks. Raises
// when a later release is installed, which this one must not replace.
void TSetupWnd::FormCreate(TObject*) {
    SetCaption(Format(Caption().c_str(), ProductName));
    lbNotice->SetCaption(Format(lbNotice->Caption().c_str(), ProductName));
    releases_ = FindInstalledReleases();
    if (const TRelease* later = releases_.Later()) throw Exception(LaterReleaseInstalled(*later));
    const TRelease* installed = releases_.Proposed();
    if (!installed) {
        lbDest->SetCaption(GetWindowsDir().substr(0, 3) + "Program Files\\" + ProductName);
        return;
    }
    lbDest->SetCaption(installed->folder);
    for (int i = 0; i < 3; ++i)
        (this->*ShortcutBoxes[i])
            ->SetChecked(SpecialFolderLinkStarts(installed->name, ShortcutFolders[i].folderId,
                                                 installed->folder + "\\" + MainExeName));
}

// Lets the user choose the destination in the folder chooser; the focus goes
// back to Install unless an error leaves.
void TSetupWnd::btBrowseClick(TObject*) {
    {
        auto dialog = std::make_unique<TFolderDlg>(*Application);
        dialog->SetPath(lbDest->Caption());
        if (dialog->ShowModal() == mrOk) lbDest->SetCaption(dialog->GetPath());
    }
    btInstall->SetFocus();
}

int RunSetup() {
    TApplication application;
    try {
        application.SetTitle("Setup");
        // One installation or removal of the product at a time: the lock is
        // held until the program ends.
        const platform::InstallationLock lock(L"" PRODUCT_LOCK_NAME);
        if (lock.HeldByAnother())
            throw Exception("An installation or removal of " PRODUCT_FAMILY
                            " is already running on this computer. Wait until it has finished, then start this "
                            "installer again.");
        application.CreateForm<TSetupWnd>();
        application.Run();
    } catch (const std::exception& error) {
        application.ShowException(error);
    }
    return 0;
}
