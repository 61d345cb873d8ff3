/*
 * Reads and works the chooser's controls through window messages, and lets a test act while the
 * chooser's modal loop blocks the call that opened it. For that, a hook notices the chooser's
 * activation and starts a timer, whose callback runs the test's action from inside the loop. The
 * callbacks reach their object through a static pointer, so one WhenChooserShown can be live at a
 * time, and it must exist before the chooser opens.
 */
#include "ChooserSupport.h"

#include <algorithm>
#include <cctype>

using namespace vcl;

namespace testing_support {

std::vector<std::string> ListItems(HWND list) {
    std::vector<std::string> items;
    int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // LB_GETTEXTLEN leaves out the terminator that LB_GETTEXT writes, hence one more.
        std::vector<wchar_t> text(static_cast<size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
        SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
        items.push_back(platform::Utf8(text.data()));
    }
    return items;
}

std::string SelectedItem(HWND list) {
    int index = static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
    // LB_GETCURSEL gives -1 when nothing is selected.
    return index < 0 ? "(none)" : ListItems(list)[static_cast<size_t>(index)];
}

std::vector<std::string> Chain(const std::string& path) {
    std::vector<std::string> chain = {path.substr(0, 3)};
    for (size_t start = 3; start < path.size();) {
        // The last name has no backslash after it, so the end is capped at the size: in
        // "C:\Gamma\Inner" (14 characters) Gamma spans 3 to 8 and Inner 9 to 14; start then
        // becomes 15 and the loop ends.
        size_t end = std::min(path.find('\\', start), path.size());
        chain.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return chain;
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

void DoubleClick(HWND list, const std::string& entry) {
    LRESULT index = SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(platform::Wide(entry).c_str()));
    ASSERT_GE(index, 0) << entry << " is not listed";
    RECT item;
    SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    LPARAM at = MAKELPARAM(item.left + 30, (item.top + item.bottom) / 2);
    // A button message's wParam tells which buttons are down, so it is 0 on release.
    for (UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP})
        SendMessageW(list, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, at);
}

void ChooseDrive(TDriveComboBox& box, char letter) {
    box.SetFocus();
    SendMessageW(box.Handle(), WM_CHAR, static_cast<WPARAM>(letter), 1);
}

FailingSetCurrentDirectory::FailingSetCurrentDirectory(DWORD code)
    : override_(&platform::Services::SetCurrentDirectoryW, Fail) {
    code_ = code;
}

BOOL WINAPI FailingSetCurrentDirectory::Fail(LPCWSTR) {
    SetLastError(code_);
    return FALSE;
}

DWORD FailingSetCurrentDirectory::code_;

WhenChooserShown::WhenChooserShown(std::function<void(TFolderDlg&)> action) : action_(std::move(action)) {
    // Set before the hook is installed, because OnCbt uses it unchecked.
    current_ = this;
    hook_ = SetWindowsHookExA(WH_CBT, OnCbt, nullptr, GetCurrentThreadId());
}

WhenChooserShown::~WhenChooserShown() {
    UnhookWindowsHookEx(hook_);
    if (timer_) KillTimer(nullptr, timer_);
    current_ = nullptr;
}

LRESULT CALLBACK WhenChooserShown::OnCbt(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && dynamic_cast<TFolderDlg*>(TForm::FromWindow(reinterpret_cast<HWND>(wParam)))) {
        ++current_->shown_;
        // The hook runs before the activation is complete, so the action is left to a timer;
        // WM_TIMER is delivered only once no other messages are waiting.
        current_->timer_ = SetTimer(nullptr, 0, 1, OnTimer);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void CALLBACK WhenChooserShown::OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
    // Timers repeat, and the action may pump messages itself, so this one is stopped first.
    KillTimer(nullptr, id);
    current_->timer_ = 0;
    auto* dialog = dynamic_cast<TFolderDlg*>(TForm::FromWindow(GetActiveWindow()));
    ASSERT_NE(dialog, nullptr) << "the chooser is not the active window";
    current_->action_(*dialog);
}

WhenChooserShown* WhenChooserShown::current_ = nullptr;

FolderChooser::FolderChooser() {
    for (const char* name : {"Alpha", "beta", "Gamma", "Gamma\\Inner", "Программы", "山田のアプリ"})
        MakeDirectory(dir / name);
    EnterDirectory(dir.Path());
}

std::unique_ptr<TFolderDlg> FolderChooser::NewChooser() {
    auto chooser = std::make_unique<TFolderDlg>(*Application);
    TNotifyEvent handler = chooser->lbDir->OnChange;
    // The chooser's own handler still runs after the count. The wrapper refers to this fixture,
    // which must outlive the chooser; changes made during construction are not counted.
    chooser->lbDir->OnChange = [this, handler](TObject* sender) {
        ++changes;
        handler(sender);
    };
    return chooser;
}

BrowseButton::BrowseButton() {
    wnd.Show();
    Application->ProcessMessages();
}

void BrowseButton::Browse(const std::string& destination) {
    wnd.lbDest->SetCaption(destination);
    wnd.btBrowse->SetFocus();
    // Returns only after the click is handled, the chooser's modal loop included.
    SendMessageW(wnd.btBrowse->Handle(), BM_CLICK, 0, 0);
    Application->ProcessMessages();
}

}  // namespace testing_support
