#include "Main.h"

#include "FolderDlgs.h"
#include "SetupUtils.h"
#include "vcl/SysUtils.h"

using namespace vcl;

const char* const ProductName = "Orvantis 2.0";
const char* const ProductRegKey = "Software\\Halvenor\\Orvantis 2.0";
const char* const UninstallRegKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvantis 2.0";
const char* const MainExeName = "Orvantis.exe";
const char* const UninstallerName = "Uninstall.exe";

TSetupWnd::TSetupWnd() : TForm("TSETUPWND") {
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
    Event("FormCreate", &TSetupWnd::FormCreate);
    Event("btBrowseClick", &TSetupWnd::btBrowseClick);
    Load();
}

void TSetupWnd::btCancelClick(TObject*) { Close(); }

void TSetupWnd::FormCreate(TObject*) {
    SetCaption(Format(Caption().c_str(), ProductName));
    lbNotice->SetCaption(Format(lbNotice->Caption().c_str(), ProductName));
    lbDest->SetCaption(GetWindowsDir().substr(0, 3) + "Program Files\\" + ProductName);
}

// Lets the user choose the destination in the folder chooser; the focus goes
// back to Install unless an error leaves.
void TSetupWnd::btBrowseClick(TObject*) {
    {
        auto dialog = std::make_unique<TFolderDlg>(Application);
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
