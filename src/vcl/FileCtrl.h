// The directory list and the drive box. Both show the process's current
// directory and move it as the user picks folders and drives; it stays where
// they leave it.
#pragma once

#include <string>
#include <vector>

#include "Controls.h"

namespace vcl {

class TDriveComboBox;

// The folders from the root down to the current folder, then the current
// folder's sub-folders in sorted order, the current folder selected. A
// double-click enters the folder clicked.
class TDirectoryListBox : public TControl {
public:
    void SetProperty(const std::string& name, const FormValue& value) override;
    void Notify(WORD code) override;
    bool DrawItem(const DRAWITEMSTRUCT& item) override;
    void DpiChanged() override;

    // The current folder, spelt as the system reports the current directory;
    // a root keeps its trailing backslash.
    const std::string& Directory() const { return directory_; }
    // Enters a folder, a relative path or a bare drive in the system's sense,
    // then fires OnChange. An empty path or one that names the current folder
    // by the same text (letter case aside, as the file system compares names)
    // does nothing. Raises EInOutError when the folder cannot be entered; the
    // list then keeps its folder.
    void SetDirectory(const std::string& path);
    // The upper-case letter of the current folder's drive; 0 on a network path.
    char Drive() const;
    int ItemHeight() const;
    // Where an item's name starts, in pixels from the item's left edge: after
    // its indent for the level and its folder glyph.
    int TextIndent(int index) const;

    TNotifyEvent OnChange;

protected:
    const wchar_t* WindowClass() const override { return L"LISTBOX"; }
    DWORD Style() const override;
    DWORD ExStyle() const override { return WS_EX_CLIENTEDGE; }
    void AfterCreate() override;

private:
    friend class TDriveComboBox;

    struct Entry {
        std::string path;
        std::string name;
        int level;
        bool open;  // the current folder or one above it
    };

    void Rebuild();
    void SelectCurrent();
    void ApplyItemHeight();
    int GlyphIndent(int level) const;

    std::string directory_;
    std::vector<Entry> entries_;
    int itemHeight_ = 0;
    TDriveComboBox* driveCombo_ = nullptr;
};

// A drop-down list of the machine's drives, showing the drive of its linked
// directory list. Choosing a drive enters that drive's current folder.
class TDriveComboBox : public TControl {
public:
    void SetProperty(const std::string& name, const FormValue& value) override;
    void Loaded() override;
    void Notify(WORD code) override;
    void DpiChanged() override;

    // The upper-case letter of the drive shown; 0 when none is.
    char Drive() const;
    TDirectoryListBox* DirList() const { return dirList_; }

protected:
    const wchar_t* WindowClass() const override { return L"COMBOBOX"; }
    DWORD Style() const override { return CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP; }
    void AfterCreate() override;

private:
    friend class TDirectoryListBox;

    // Shows a drive without entering it.
    void SelectDrive(char drive);
    void FitClosedHeight();

    std::string dirListName_;
    TDirectoryListBox* dirList_ = nullptr;
    std::vector<char> drives_;
};

}  // namespace vcl
