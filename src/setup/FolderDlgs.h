// The folder chooser: a modal dialog in which the user picks the destination
// folder, typed or chosen from the directory list and the drive box.
#pragma once

#include <string>

#include "vcl/FileCtrl.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class TFolderDlg : public vcl::TForm {
public:
    explicit TFolderDlg(vcl::IFormOwner& Owner);

    vcl::TLabel* Label1 = nullptr;
    vcl::TStaticText* StaticText1 = nullptr;
    vcl::TEdit* edPath = nullptr;
    vcl::TStaticText* StaticText2 = nullptr;
    vcl::TDirectoryListBox* lbDir = nullptr;
    vcl::TStaticText* StaticText3 = nullptr;
    vcl::TDriveComboBox* cbDrives = nullptr;
    vcl::TButton* btOK = nullptr;
    vcl::TButton* btCancel = nullptr;

    void lbDirChange(vcl::TObject* Sender);

    // Opens the list on the longest existing part of the path and puts the
    // whole path into the path field.
    void SetPath(const std::string& path);
    // The path field without one trailing separator.
    std::string GetPath() const;
};
