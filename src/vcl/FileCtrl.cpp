#include "FileCtrl.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "SysUtils.h"
#include "platform/Handles.h"

namespace vcl {

namespace {

const int Indent = 8;
const int GlyphWidth = 14;
const int DropDownItems = 8;

// The system's text for an error code, or a plain one where it has none.
EInOutError InOutError(DWORD code) {
    std::string message = SysErrorMessage(code);
    if (message.empty()) message = Format("I/O error %lu", static_cast<unsigned long>(code));
    return EInOutError(message, code);
}

char DriveOf(const std::string& path) {
    if (path.size() < 2 || path[1] != ':' || !std::isalpha(static_cast<unsigned char>(path[0]))) return 0;
    return static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
}

// Whether two names are one to the file system: the same UTF-16 units, letter
// case aside. Names that read alike but are written otherwise ("é" as one
// character or as "e" and a combining accent) are two folders.
bool SameFileName(const std::string& a, const std::string& b) {
    return CompareStringOrdinal(platform::Wide(a).c_str(), -1, platform::Wide(b).c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Length of the root of a full path: "C:\", or "\\server\share\" on a network.
size_t RootLength(const std::string& path) {
    if (DriveOf(path)) return std::min<size_t>(path.size(), 3);
    size_t server = path.find('\\', 2);
    size_t share = server == std::string::npos ? server : path.find('\\', server + 1);
    return share == std::string::npos ? path.size() : share + 1;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

bool IsDotEntry(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// Orders two folder names (pointers to them) as the system compares names.
int CompareNames(const void* a, const void* b) {
    return lstrcmpiW(*static_cast<const wchar_t* const*>(a), *static_cast<const wchar_t* const*>(b));
}

// The folder's sub-folders, sorted as the system compares names.
std::vector<std::string> SubFolders(const std::string& folder) {
    std::vector<platform::WideText> found;
    platform::FindHandle search(platform::Wide(JoinPath(folder, "*")).c_str());
    for (bool more = search.Found(); more; more = search.Next()) {
        const WIN32_FIND_DATAW& entry = search.Entry();
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !IsDotEntry(entry.cFileName))
            found.emplace_back(entry.cFileName);
    }
    // The runtime's sort, on the names' addresses: no sorting code of our own.
    std::vector<const wchar_t*> sorted;
    for (const platform::WideText& name : found) sorted.push_back(name.c_str());
    std::qsort(sorted.data(), sorted.size(), sizeof sorted[0], CompareNames);
    std::vector<std::string> names;
    for (const wchar_t* name : sorted) names.push_back(platform::Utf8(name));
    return names;
}

const int GlyphHeight = 11;

// A small folder: a tab over a body; open folders are lighter. Lengths at 96
// pixels per inch, scaled by the form.
void DrawFolderGlyph(HDC dc, const IParentForm& form, int left, int top, bool open) {
    platform::GdiObject<HPEN> pen(CreatePen(PS_SOLID, form.Scale(1), RGB(128, 96, 0)));
    platform::GdiObject<HBRUSH> brush(CreateSolidBrush(open ? RGB(255, 232, 150) : RGB(232, 192, 72)));
    platform::SelectedObject drawingPen(dc, pen.Get());
    platform::SelectedObject fillingBrush(dc, brush.Get());
    Rectangle(dc, left, top, left + form.Scale(6), top + form.Scale(3));
    Rectangle(dc, left, top + form.Scale(2), left + form.Scale(GlyphWidth), top + form.Scale(GlyphHeight));
}

}  // namespace

// ---------------------------------------------------------------- TDirectoryListBox

void TDirectoryListBox::SetProperty(const std::string& name, const FormValue& value) {
    if (name == "ItemHeight") itemHeight_ = value.AsInteger(name);
    else if (name == "OnChange") OnChange = Form()->EventHandler(value.AsIdentifier(name));
    else TControl::SetProperty(name, value);
}

DWORD TDirectoryListBox::Style() const {
    return LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP;
}

void TDirectoryListBox::AfterCreate() {
    ApplyItemHeight();
    directory_ = GetCurrentDir();
    Rebuild();
}

void TDirectoryListBox::ApplyItemHeight() {
    if (itemHeight_ > 0) SendMessageW(Handle(), LB_SETITEMHEIGHT, 0, Form()->Scale(itemHeight_));
}

void TDirectoryListBox::DpiChanged() {
    TControl::DpiChanged();
    ApplyItemHeight();
    InvalidateRect(Handle(), nullptr, TRUE);
}

int TDirectoryListBox::ItemHeight() const {
    return static_cast<int>(SendMessageW(Handle(), LB_GETITEMHEIGHT, 0, 0));
}

char TDirectoryListBox::Drive() const { return DriveOf(directory_); }

int TDirectoryListBox::GlyphIndent(int level) const { return Form()->Scale(2 + level * Indent); }

int TDirectoryListBox::TextIndent(int index) const {
    return GlyphIndent(entries_.at(static_cast<size_t>(index)).level) + Form()->Scale(GlyphWidth + 4);
}

void TDirectoryListBox::SetDirectory(const std::string& path) {
    if (path.empty() || SameFileName(path, directory_)) return;
    char drive = DriveOf(path);
    if (driveCombo_ && drive && drive != Drive()) driveCombo_->SelectDrive(drive);
    if (!platform::services().SetCurrentDirectoryW(platform::Wide(path).c_str())) throw InOutError(GetLastError());
    directory_ = GetCurrentDir();
    Rebuild();
    if (driveCombo_) driveCombo_->SelectDrive(Drive());
    if (OnChange) OnChange(this);
}

void TDirectoryListBox::Rebuild() {
    entries_.clear();
    size_t rootLength = RootLength(directory_);
    std::string path = directory_.substr(0, rootLength);
    entries_.push_back({path, path, 0, true});
    for (size_t start = rootLength; start < directory_.size();) {
        size_t end = std::min(directory_.find('\\', start), directory_.size());
        if (end > start) {
            std::string name = directory_.substr(start, end - start);
            path = JoinPath(path, name);
            entries_.push_back({path, name, static_cast<int>(entries_.size()), true});
        }
        start = end + 1;
    }
    const int level = static_cast<int>(entries_.size());
    for (const std::string& name : SubFolders(directory_))
        entries_.push_back({JoinPath(directory_, name), name, level, false});

    SendMessageW(Handle(), LB_RESETCONTENT, 0, 0);
    for (const Entry& entry : entries_)
        SendMessageW(Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(platform::Wide(entry.name).c_str()));
    SelectCurrent();
}

void TDirectoryListBox::SelectCurrent() {
    auto firstClosed = std::find_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.open; });
    SendMessageW(Handle(), LB_SETCURSEL, static_cast<WPARAM>(firstClosed - entries_.begin() - 1), 0);
}

void TDirectoryListBox::Notify(WORD code) {
    if (code != LBN_DBLCLK) return;
    LRESULT index = SendMessageW(Handle(), LB_GETCURSEL, 0, 0);
    if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return;
    std::string target = entries_[static_cast<size_t>(index)].path;
    // The list goes on showing its own folder until the target is entered.
    SelectCurrent();
    SetDirectory(target);
}

bool TDirectoryListBox::DrawItem(const DRAWITEMSTRUCT& item) {
    if (item.itemID >= entries_.size()) return false;
    const Entry& entry = entries_[item.itemID];
    const bool selected = item.itemState & ODS_SELECTED;
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const IParentForm& form = *Form();
    const int itemHeight = item.rcItem.bottom - item.rcItem.top;
    DrawFolderGlyph(item.hDC, form, item.rcItem.left + GlyphIndent(entry.level),
                    item.rcItem.top + (itemHeight - form.Scale(GlyphHeight)) / 2, entry.open);
    RECT text = item.rcItem;
    text.left += TextIndent(static_cast<int>(item.itemID));
    // Composed, a name with combining accents is drawn in the face of the
    // names around it, which has the accented letters but not the marks.
    const std::string shown = platform::Composed(entry.name);
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    form.Font().Draw(item.hDC, text, shown, DT_VCENTER | DT_NOPREFIX);
    if (item.itemState & ODS_FOCUS) DrawFocusRect(item.hDC, &item.rcItem);
    return true;
}

// ---------------------------------------------------------------- TDriveComboBox

void TDriveComboBox::SetProperty(const std::string& name, const FormValue& value) {
    if (name == "DirList") dirListName_ = value.AsIdentifier(name);
    else TControl::SetProperty(name, value);
}

void TDriveComboBox::AfterCreate() {
    DWORD present = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (!(present & (1u << i))) continue;
        drives_.push_back(static_cast<char>('A' + i));
        const wchar_t text[] = {static_cast<wchar_t>(drives_.back()), L':', L'\0'};
        SendMessageW(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    FitClosedHeight();
    SelectDrive(DriveOf(GetCurrentDir()));
}

// The definition gives the closed box's height. The window's height as set
// is the dropped-down one, with a list of several drives; the closed height
// follows the selection field's one to one, so one trial tells the difference.
void TDriveComboBox::FitClosedHeight() {
    auto closedHeight = [this] {
        RECT closed;
        GetWindowRect(Handle(), &closed);
        return static_cast<int>(closed.bottom - closed.top);
    };
    const int width = Form()->Scale(Width()), height = Form()->Scale(Height());
    const int listHeight = DropDownItems * static_cast<int>(SendMessageW(Handle(), CB_GETITEMHEIGHT, 0, 0)) + 2;
    SetWindowPos(Handle(), nullptr, 0, 0, width, height + listHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(Handle(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height);
    const int frame = closedHeight() - height;
    SendMessageW(Handle(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height - frame);
}

void TDriveComboBox::DpiChanged() {
    TControl::DpiChanged();
    FitClosedHeight();
}

void TDriveComboBox::Loaded() {
    if (dirListName_.empty()) return;
    dirList_ = dynamic_cast<TDirectoryListBox*>(&Form()->FindControl(dirListName_));
    if (!dirList_)
        throw EFormError(Format("%s: %s is not a directory list", Name().c_str(), dirListName_.c_str()));
    dirList_->driveCombo_ = this;
    SelectDrive(dirList_->Drive());
}

char TDriveComboBox::Drive() const {
    LRESULT index = SendMessageW(Handle(), CB_GETCURSEL, 0, 0);
    return index >= 0 && static_cast<size_t>(index) < drives_.size() ? drives_[static_cast<size_t>(index)] : 0;
}

void TDriveComboBox::SelectDrive(char drive) {
    auto found = std::find(drives_.begin(), drives_.end(), drive);
    WPARAM index = found == drives_.end() ? static_cast<WPARAM>(-1) : static_cast<WPARAM>(found - drives_.begin());
    SendMessageW(Handle(), CB_SETCURSEL, index, 0);
}

void TDriveComboBox::Notify(WORD code) {
    if (code == CBN_SELCHANGE && dirList_ && Drive()) dirList_->SetDirectory(std::string{Drive(), ':'});
}

}  // namespace vcl
