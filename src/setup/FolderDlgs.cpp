/*
 * Keeps the path field as the dialog's one result: a choice in the directory list overwrites it,
 * and GetPath reads nothing else.
 */
#include "FolderDlgs.h"

#include "SetupUtils.h"

using namespace vcl;

TFolderDlg::TFolderDlg(IFormOwner& Owner) : TForm("TFOLDERDLG", Owner) {
    Bind("Label1", Label1);
    Bind("StaticText1", StaticText1);
    Bind("edPath", edPath);
    Bind("StaticText2", StaticText2);
    Bind("lbDir", lbDir);
    Bind("StaticText3", StaticText3);
    Bind("cbDrives", cbDrives);
    Bind("btOK", btOK);
    Bind("btCancel", btCancel);
    Event("lbDirChange", &TFolderDlg::lbDirChange);
    Load();
}

void TFolderDlg::lbDirChange(TObject*) { edPath->SetText(lbDir->Directory()); }

void TFolderDlg::SetPath(const std::string& path) {
    // The list goes first, so that a change event from it cannot leave the field with only the
    // existing part of the path.
    lbDir->SetDirectory(GetExistingDir(path));
    edPath->SetText(path);
}

std::string TFolderDlg::GetPath() const {
    std::string path = edPath->Text();
    if (!path.empty() && IsPathSeparator(path.back())) path.pop_back();
    return path;
}
