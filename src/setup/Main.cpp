#include "Main.h"

#include "FolderDlgs.h"
#include "Product.h"
#include "SetupUtils.h"
#include "Storage.h"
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

// Records the installation folder under the product's key and the product in
// the system's list of installed programs: what it is, who makes it, where it
// stands, its icon, its size on disk (the members' bytes, in KiB rounded up)
// and the day it was installed; it offers no change or repair. Whether a key
// opens is not asked: a key that cannot be opened leaves none open, and the
// write that follows then fails with the name of its value, which is the
// error the user sees.
void RecordInstallation(const std::string& dest, std::uint64_t installedBytes) {
    TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    registry.OpenKey(ProductRegKey);
    registry.WriteString("InstallDir", dest);
    registry.CloseKey();
    registry.OpenKey(UninstallRegKey);
    registry.WriteString("DisplayName", ProductName);
    registry.WriteString("UninstallString", Quoted(dest + "\\" + UninstallerName));
    registry.WriteString("DisplayVersion", ProductVersion);
    registry.WriteString("Publisher", ProductMaker);
    registry.WriteString("DisplayIcon", dest + "\\" + MainExeName + ",0");
    registry.WriteString("InstallLocation", dest);
    registry.WriteInteger("EstimatedSize", static_cast<std::uint32_t>((installedBytes + 1023) / 1024));
    registry.WriteString("InstallDate", Today());
    registry.WriteInteger("NoModify", 1);
    registry.WriteInteger("NoRepair", 1);
}

// Raises when a file that the install writes into dest would have a path past
// the system's limit: a member (the first is the shortcuts' target, the last
// the uninstaller that the list of installed programs starts) or a staging
// file. Asked before anything is written, so that such a destination is
// refused whole rather than installed half-way, or installed for good with
// shortcuts cut short and an uninstaller that cannot be started.
void CheckPathLengths(const std::string& dest) {
    for (int i = 0; i < 3; ++i)
        for (const char* name : {SetupFiles[i], StagingFiles[i]})
            if (!FitsMaxPath(dest + "\\" + name)) throw Exception("Path too long");
}

// Which shell folder each shortcut box puts a link into, in the order made.
struct ShortcutChoice {
    TCheckBox* TSetupWnd::*box;
    int folderId;
    bool minimized;
};

const ShortcutChoice ShortcutChoices[] = {
    {&TSetupWnd::cbStartup, CSIDL_STARTUP, true},
    {&TSetupWnd::cbStart, CSIDL_STARTMENU, false},
    {&TSetupWnd::cbDesktop, CSIDL_DESKTOP, false},
};

}  // namespace

void TSetupWnd::btInstallClick(TObject*) {
    // Whatever goes wrong along the folder (a path too long for the files it
    // would hold, an empty path, a missing drive, a file in the way, no right
    // to create), the user learns one thing: the folder cannot be used.
    try {
        CheckPathLengths(lbDest->Caption());
        CreateDirPath(lbDest->Caption());
    } catch (...) {
        throw Exception("Invalid destination folder");
    }
    const std::uint64_t installedBytes = ExtractSetupFiles(lbDest->Caption());
    RecordInstallation(lbDest->Caption(), installedBytes);
    const std::string mainExe = lbDest->Caption() + "\\" + MainExeName;
    for (const ShortcutChoice& choice : ShortcutChoices) {
        if ((this->*choice.box)->Checked())
            CreateSpecialFolderLink(mainExe, ProductName, choice.folderId, choice.minimized);
    }
    ShowMessage(Format("%s has been installed.", ProductName));
    if (cbLaunch->Checked()) StartAsDesktopUser(Quoted(mainExe), SW_SHOW);
    Close();
}

void TSetupWnd::FormCreate(TObject*) {
    SetCaption(Format(Caption().c_str(), ProductName));
    lbNotice->SetCaption(Format(lbNotice->Caption().c_str(), ProductName));
    lbDest->SetCaption(GetWindowsDir().substr(0, 3) + "Program Files\\" + ProductName);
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
        application.CreateForm<TSetupWnd>();
        application.Run();
    } catch (const std::exception& error) {
        application.ShowException(error);
    }
    return 0;
}
