// The setup window and the product it installs.
#pragma once

#include <string>
#include <vector>

#include "Releases.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

extern const char* const ProductName;
extern const char* const ProductVersion;
extern const char* const ProductMaker;
extern const char* const ProductRegKey;
extern const char* const UninstallRegKey;
extern const char* const MainExeName;
extern const char* const UninstallerName;

class TSetupWnd : public vcl::TForm {
public:
    explicit TSetupWnd(vcl::IFormOwner& Owner);

    vcl::TButton* btCancel = nullptr;
    vcl::TButton* btInstall = nullptr;
    vcl::TGroupBox* GroupBox1 = nullptr;
    vcl::TButton* btBrowse = nullptr;
    vcl::TLabel* lbNotice = nullptr;
    vcl::TGroupBox* GroupBox2 = nullptr;
    vcl::TCheckBox* cbStartup = nullptr;
    vcl::TCheckBox* cbStart = nullptr;
    vcl::TCheckBox* cbDesktop = nullptr;
    vcl::TLabel* lbDest = nullptr;
    vcl::TCheckBox* cbLaunch = nullptr;

    void btCancelClick(vcl::TObject* Sender);
    void btInstallClick(vcl::TObject* Sender);
    void FormCreate(vcl::TObject* Sender);
    void btBrowseClick(vcl::TObject* Sender);

private:
    // The product's releases found installed at start-up.
    TInstalledReleases releases_;
    // The uppermost folders that this window's installs created, each on the
    // way to the destination of its time.
    std::vector<std::string> createdFolders_;

    // The steps after an installation is complete. Each returns what the
    // success message adds about what it could not remove; empty when all
    // went.
    std::string RemoveUntickedShortcuts();
    std::string RemoveEarlierInstallation();
    std::string RemoveEarlierReleases();

    std::vector<std::string> FoldersToVacate() const;
    std::string UppermostCreatedFolder() const;
};

// Starts the installer: the application, its title, the setup window and the
// message loop. Returns the process's exit code.
int RunSetup();
