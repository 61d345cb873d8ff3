// The folder chooser, its directory list and drive box, and the Browse button
// of the setup window, against real folders and the real current directory.
#include <gtest/gtest.h>

#include <functional>

#include "TestSupport.h"
#include "setup/FolderDlgs.h"
#include "setup/Main.h"
#include "vcl/Application.h"
#include "vcl/SysUtils.h"

using namespace testing_support;
using namespace vcl;

namespace {

std::vector<std::string> ListItems(HWND list) {
    std::vector<std::string> items;
    int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        std::string text(static_cast<size_t>(SendMessageA(list, LB_GETTEXTLEN, i, 0)), '\0');
        SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(&text[0]));
        items.push_back(text);
    }
    return items;
}

std::string SelectedItem(HWND list) {
    int index = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
    return index < 0 ? "(none)" : ListItems(list)[static_cast<size_t>(index)];
}

// The folders from the root down to a full path: "C:\", then one per name.
std::vector<std::string> Chain(const std::string& path) {
    std::vector<std::string> chain = {path.substr(0, 3)};
    for (size_t start = 3; start < path.size();) {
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

// Double-clicks an entry of a list box the way the mouse does.
void DoubleClick(HWND list, const std::string& entry) {
    LRESULT index = SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(entry.c_str()));
    ASSERT_GE(index, 0) << entry << " is not listed";
    RECT item;
    SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    LPARAM at = MAKELPARAM(item.left + 30, (item.top + item.bottom) / 2);
    for (UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP})
        SendMessageA(list, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, at);
}

// Chooses a drive in a drive box by typing its letter, as a user would.
void ChooseDrive(TDriveComboBox& box, char letter) {
    box.SetFocus();
    SendMessageA(box.Handle(), WM_CHAR, static_cast<WPARAM>(letter), 1);
}

// Presses Alt and a letter on the focused window through the message loop.
void PressAlt(char letter) {
    PostMessageA(GetFocus(), WM_SYSCHAR, static_cast<WPARAM>(letter), 1 << 29);
    Application->ProcessMessages();
}

// Fails the current directory's changes with an error code.
class FailingSetCurrentDirectory {
public:
    explicit FailingSetCurrentDirectory(DWORD code) : override_(&platform::Services::SetCurrentDirectoryA, Fail) {
        code_ = code;
    }

private:
    static BOOL WINAPI Fail(LPCSTR) {
        SetLastError(code_);
        return FALSE;
    }
    static DWORD code_;
    platform::ScopedOverride<decltype(&::SetCurrentDirectoryA)> override_;
};
DWORD FailingSetCurrentDirectory::code_;

// Runs an action inside the folder chooser's modal loop once the chooser has
// been activated and its loop is idle; the action must end the loop. Counts
// how often a chooser was shown.
class WhenChooserShown {
public:
    explicit WhenChooserShown(std::function<void(TFolderDlg&)> action) : action_(std::move(action)) {
        current_ = this;
        hook_ = SetWindowsHookExA(WH_CBT, OnCbt, nullptr, GetCurrentThreadId());
    }
    ~WhenChooserShown() {
        UnhookWindowsHookEx(hook_);
        if (timer_) KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    WhenChooserShown(const WhenChooserShown&) = delete;
    WhenChooserShown& operator=(const WhenChooserShown&) = delete;
    int Shown() const { return shown_; }

private:
    static LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_ACTIVATE && dynamic_cast<TFolderDlg*>(TForm::FromWindow(reinterpret_cast<HWND>(wParam)))) {
            ++current_->shown_;
            current_->timer_ = SetTimer(nullptr, 0, 1, OnTimer);
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        current_->timer_ = 0;
        auto* dialog = dynamic_cast<TFolderDlg*>(TForm::FromWindow(GetActiveWindow()));
        ASSERT_NE(dialog, nullptr) << "the chooser is not the active window";
        current_->action_(*dialog);
    }

    static WhenChooserShown* current_;
    std::function<void(TFolderDlg&)> action_;
    HHOOK hook_ = nullptr;
    UINT_PTR timer_ = 0;
    int shown_ = 0;
};
WhenChooserShown* WhenChooserShown::current_ = nullptr;

void PostKeyToFocus(WPARAM key) { PostMessageA(GetFocus(), WM_KEYDOWN, key, 1); }

// A scratch folder with the sub-folders Alpha, beta and Gamma\Inner, made the
// current directory; the current directory is restored afterwards.
class FolderChooser : public ::testing::Test {
protected:
    FolderChooser() {
        for (const char* name : {"Alpha", "beta", "Gamma", "Gamma\\Inner"})
            CreateDirectoryA((dir / name).c_str(), nullptr);
        SetCurrentDirectoryA(dir.Path().c_str());
    }

    // A new chooser whose list counts its changes in `changes`.
    std::unique_ptr<TFolderDlg> NewChooser() {
        auto chooser = std::make_unique<TFolderDlg>(*Application);
        TNotifyEvent handler = chooser->lbDir->OnChange;
        chooser->lbDir->OnChange = [this, handler](TObject* sender) {
            ++changes;
            handler(sender);
        };
        return chooser;
    }

    TempDir dir;
    CurrentDirectoryGuard restoreCurrentDirectory;
    int changes = 0;
};

// The setup window shown; Browse clicks its button with the focus on it, as a
// mouse click leaves it.
class BrowseButton : public FolderChooser {
protected:
    BrowseButton() {
        wnd.Show();
        Application->ProcessMessages();
    }
    void Browse(const std::string& destination) {
        wnd.lbDest->SetCaption(destination);
        wnd.btBrowse->SetFocus();
        SendMessageA(wnd.btBrowse->Handle(), BM_CLICK, 0, 0);
        Application->ProcessMessages();
    }

    MessageBoxRecorder boxes;
    TSetupWnd wnd{*Application};
};

}  // namespace

TEST_F(FolderChooser, IsLaidOutAsDesigned) {
    auto chooser = NewChooser();
    EXPECT_EQ(chooser->Caption(), "Choose Folder");
    EXPECT_EQ(GetWindow(chooser->Handle(), GW_OWNER), Application->Handle());
    RECT client;
    GetClientRect(chooser->Handle(), &client);
    EXPECT_EQ(client.right, 250);
    EXPECT_EQ(client.bottom, 251);
    LONG style = GetWindowLongA(chooser->Handle(), GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));

    const struct {
        TControl* control;
        const char* windowClass;
        int left, top, width, height;
        const char* caption;
    } cases[] = {
        {chooser->StaticText1, "Static", 8, 28, 35, 17, "&Path:"},
        {chooser->edPath, "Edit", 8, 46, 233, 21, ""},
        {chooser->StaticText2, "Static", 8, 78, 63, 17, "&Directories:"},
        {chooser->lbDir, "ListBox", 8, 96, 145, 97, ""},
        {chooser->StaticText3, "Static", 8, 204, 43, 17, "D&rives:"},
        {chooser->cbDrives, "ComboBox", 8, 222, 145, 19, "C:"},
        {chooser->btOK, "Button", 166, 96, 75, 25, "OK"},
        {chooser->btCancel, "Button", 166, 128, 75, 25, "Cancel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control->Name());
        char windowClass[32] = {};
        GetClassNameA(c.control->Handle(), windowClass, sizeof windowClass);
        EXPECT_STRCASEEQ(windowClass, c.windowClass);
        EXPECT_EQ(GetParent(c.control->Handle()), chooser->Handle());
        RECT box;
        GetWindowRect(c.control->Handle(), &box);
        MapWindowPoints(nullptr, chooser->Handle(), reinterpret_cast<POINT*>(&box), 2);
        EXPECT_EQ(box.left, c.left);
        EXPECT_EQ(box.top, c.top);
        EXPECT_EQ(box.right - box.left, c.width);
        EXPECT_EQ(box.bottom - box.top, c.height);
        EXPECT_EQ(c.control->Caption(), c.caption);
    }
    EXPECT_EQ(chooser->Label1->Caption(), "Please choose instalation folder.");
    EXPECT_EQ(chooser->Label1->Left(), 8);
    EXPECT_EQ(chooser->Label1->Top(), 8);
    EXPECT_EQ(chooser->lbDir->ItemHeight(), 16);
    RECT dropDown;
    SendMessageA(chooser->cbDrives->Handle(), CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropDown));
    EXPECT_GT(dropDown.bottom - dropDown.top, 19 + 2 * 16) << "the drop-down list shows several drives";
    EXPECT_EQ(chooser->cbDrives->DirList(), chooser->lbDir);
    EXPECT_EQ(chooser->StaticText1->FocusTarget(), chooser->edPath);
    EXPECT_EQ(chooser->StaticText2->FocusTarget(), chooser->lbDir);
    EXPECT_EQ(chooser->StaticText3->FocusTarget(), chooser->cbDrives);
    EXPECT_TRUE(chooser->btOK->IsDefault());
    EXPECT_EQ(chooser->btOK->ModalResult(), mrOk);
    EXPECT_TRUE(chooser->btCancel->IsCancel());
    EXPECT_EQ(chooser->btCancel->ModalResult(), mrCancel);
}

TEST_F(FolderChooser, KeyboardReachesEveryControlInOrder) {
    auto chooser = NewChooser();
    chooser->Show();
    Application->ProcessMessages();
    std::vector<TControl*> tabOrder = {chooser->edPath, chooser->lbDir, chooser->cbDrives,
                                       chooser->btOK,   chooser->btCancel, chooser->edPath};
    for (TControl* control : tabOrder) {
        EXPECT_EQ(chooser->ActiveControl(), control) << "expected " << control->Name();
        PressKey(VK_TAB);
    }
    const struct {
        char letter;
        TControl* focused;
    } accelerators[] = {{'r', chooser->cbDrives}, {'d', chooser->lbDir}, {'p', chooser->edPath}};
    chooser->edPath->SetText(dir.Path());
    chooser->btOK->SetFocus();
    for (const auto& a : accelerators) {
        PressAlt(a.letter);
        EXPECT_EQ(chooser->ActiveControl(), a.focused) << "Alt+" << a.letter;
    }
    DWORD start = 1, end = 0;
    SendMessageA(chooser->edPath->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, chooser->edPath->Text().size()) << "Alt+P selects the path to be typed over";
}

TEST_F(FolderChooser, StartsAtTheCurrentDirectory) {
    auto chooser = NewChooser();
    HWND list = chooser->lbDir->Handle();
    EXPECT_EQ(chooser->lbDir->Directory(), dir.Path());
    std::vector<std::string> expected = Chain(dir.Path());
    const std::string current = expected.back();
    for (const char* sub : {"Alpha", "beta", "Gamma"}) expected.push_back(sub);  // sorted, letter case aside
    EXPECT_EQ(ListItems(list), expected);
    EXPECT_EQ(SelectedItem(list), current);
    EXPECT_EQ(chooser->cbDrives->Drive(), 'C');
    EXPECT_EQ(changes, 0);
}

TEST_F(FolderChooser, ListAtARootShowsItWithItsBackslash) {
    auto chooser = NewChooser();
    chooser->lbDir->SetDirectory("C:\\");
    EXPECT_EQ(chooser->lbDir->Directory(), "C:\\");
    EXPECT_EQ(CurrentDirectory(), "C:\\");
    std::vector<std::string> items = ListItems(chooser->lbDir->Handle());
    ASSERT_GT(items.size(), 1u);
    EXPECT_EQ(items[0], "C:\\");
    EXPECT_EQ(SelectedItem(chooser->lbDir->Handle()), "C:\\");
    EXPECT_NE(std::find(items.begin(), items.end(), "windows"), items.end());
}

TEST_F(FolderChooser, ListTakesPathsInTheSystemsSenseAndIgnoresItsOwnName) {
    auto chooser = NewChooser();
    TDirectoryListBox& list = *chooser->lbDir;
    const struct {
        std::string path;
        std::string folder;
        int changes;
    } cases[] = {
        {"", dir.Path(), 0},
        {Upper(dir.Path()), dir.Path(), 0},
        {dir.Path() + "\\", dir.Path(), 1},
        {"Gamma\\Inner", dir / "Gamma\\Inner", 1},
        {"..\\..\\beta", dir / "beta", 1},
        {"C:", dir / "beta", 1},
        {dir / "Alpha\\.", dir / "Alpha", 1},
    };
    for (const auto& c : cases) {
        changes = 0;
        list.SetDirectory(c.path);
        EXPECT_EQ(list.Directory(), c.folder) << "path: " << c.path;
        EXPECT_EQ(CurrentDirectory(), c.folder) << "path: " << c.path;
        EXPECT_EQ(changes, c.changes) << "path: " << c.path;
        EXPECT_EQ(chooser->edPath->Text(), c.changes ? c.folder : "") << "path: " << c.path;
    }
}

TEST_F(FolderChooser, FolderThatCannotBeEnteredRaisesTheSystemsError) {
    const std::string missingDrive = MissingDrive();
    const struct {
        std::string path;
        DWORD failWith;  // 0: the real system's failure
        DWORD code;
        const char* message;
    } cases[] = {
        {dir / "NoSuchFolder", 0, ERROR_FILE_NOT_FOUND, "File not found"},
        {missingDrive, 0, ERROR_PATH_NOT_FOUND, "Path not found"},
        {dir / "Alpha", ERROR_NOT_READY, ERROR_NOT_READY, "Not ready"},
        {dir / "Alpha", 0x20001234, 0x20001234, "I/O error 536875572"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto chooser = NewChooser();
        chooser->edPath->SetText("typed");
        std::unique_ptr<FailingSetCurrentDirectory> failing;
        if (c.failWith) failing = std::make_unique<FailingSetCurrentDirectory>(c.failWith);
        try {
            chooser->lbDir->SetDirectory(c.path);
            ADD_FAILURE() << "entered";
        } catch (const EInOutError& error) {
            EXPECT_EQ(error.ErrorCode(), c.code);
            EXPECT_EQ(error.Message(), c.message);
        }
        EXPECT_EQ(chooser->lbDir->Directory(), dir.Path());
        EXPECT_EQ(SelectedItem(chooser->lbDir->Handle()), Chain(dir.Path()).back());
        EXPECT_EQ(CurrentDirectory(), dir.Path());
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(chooser->edPath->Text(), "typed");
    }
}

TEST_F(FolderChooser, SetPathOpensTheListOnTheExistingPartAndKeepsTheWholePath) {
    const struct {
        const char* what;
        std::string path;
        std::string folder;
        int changes;
    } cases[] = {
        {"last folder missing", dir / "Gamma\\New", dir / "Gamma", 1},
        {"existing part is the current directory, other case",
         Upper(dir.Path()) + "\\New\\Deeper", dir.Path(), 0},
        {"folder exists in full", dir / "Gamma\\Inner", dir / "Gamma\\Inner", 1},
        {"only the drive exists: its current folder", "C:\\NoSuchTop\\X", dir.Path(), 1},
        {"network path: the root of the current drive", "\\\\server\\share\\X", "C:\\", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetCurrentDirectoryA(dir.Path().c_str());
        changes = 0;
        auto chooser = NewChooser();
        chooser->SetPath(c.path);
        EXPECT_EQ(chooser->lbDir->Directory(), c.folder);
        EXPECT_EQ(CurrentDirectory(), c.folder);
        EXPECT_EQ(changes, c.changes);
        EXPECT_EQ(chooser->edPath->Text(), c.path);
        EXPECT_EQ(chooser->cbDrives->Drive(), 'C');
    }
}

TEST_F(FolderChooser, GetPathDropsOneTrailingSeparator) {
    const struct {
        const char* typed;
        const char* path;
    } cases[] = {
        {"C:\\Dest\\", "C:\\Dest"},   {"C:\\Dest/", "C:\\Dest"}, {"C:\\Dest\\\\", "C:\\Dest\\"},
        {"C:\\Dest//", "C:\\Dest/"},  {"C:\\Dest/\\", "C:\\Dest/"}, {"C:\\", "C:"},
        {"C:\\Dest", "C:\\Dest"},     {"relative", "relative"}, {"/", ""},
        {"", ""},
    };
    auto chooser = NewChooser();
    for (const auto& c : cases) {
        chooser->edPath->SetText(c.typed);
        EXPECT_EQ(chooser->GetPath(), c.path) << "typed: " << c.typed;
    }
}

TEST_F(FolderChooser, DoubleClickEntersTheFolderAndReplacesTheTypedText) {
    auto chooser = NewChooser();
    chooser->SetPath(dir / "Gamma\\Not yet");
    HWND list = chooser->lbDir->Handle();

    DoubleClick(list, "Inner");
    EXPECT_EQ(chooser->lbDir->Directory(), dir / "Gamma\\Inner");
    EXPECT_EQ(chooser->edPath->Text(), dir / "Gamma\\Inner");
    EXPECT_EQ(SelectedItem(list), "Inner");

    chooser->edPath->SetText("typed\\Extra");
    DoubleClick(list, Chain(dir.Path()).back());
    EXPECT_EQ(chooser->lbDir->Directory(), dir.Path());
    EXPECT_EQ(chooser->edPath->Text(), dir.Path());
    EXPECT_EQ(chooser->GetPath(), dir.Path());

    changes = 0;
    DoubleClick(list, Chain(dir.Path()).back());
    EXPECT_EQ(changes, 0) << "the current folder itself";
    EXPECT_EQ(CurrentDirectory(), dir.Path());
}

TEST_F(FolderChooser, DoubleClickOnAVanishedFolderShowsTheErrorAndKeepsTheList) {
    MessageBoxRecorder boxes;
    auto chooser = NewChooser();
    chooser->edPath->SetText("typed");
    RemoveDirectoryA((dir / "beta").c_str());
    DoubleClick(chooser->lbDir->Handle(), "beta");
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, "File not found.");
    EXPECT_EQ(chooser->lbDir->Directory(), dir.Path());
    EXPECT_EQ(SelectedItem(chooser->lbDir->Handle()), Chain(dir.Path()).back());
    EXPECT_EQ(chooser->edPath->Text(), "typed");
    EXPECT_EQ(changes, 0);
}

TEST_F(FolderChooser, ChoosingADriveEntersItsCurrentFolder) {
    ASSERT_TRUE(GetLogicalDrives() & (1u << ('Z' - 'A'))) << "the test needs drive Z:";
    auto chooser = NewChooser();
    chooser->SetPath(dir / "Gamma\\Not yet");
    chooser->edPath->SetText("typed");
    changes = 0;

    ChooseDrive(*chooser->cbDrives, 'z');
    EXPECT_EQ(chooser->cbDrives->Drive(), 'Z');
    EXPECT_EQ(chooser->lbDir->Directory(), "Z:\\");
    EXPECT_EQ(CurrentDirectory(), "Z:\\");
    EXPECT_EQ(chooser->edPath->Text(), "Z:\\");
    EXPECT_EQ(chooser->GetPath(), "Z:");
    EXPECT_EQ(changes, 1);

    chooser->lbDir->SetDirectory(dir / "Alpha");
    EXPECT_EQ(chooser->cbDrives->Drive(), 'C') << "the box follows the list";
}

TEST_F(FolderChooser, DriveThatCannotBeEnteredShowsTheErrorAndKeepsTheList) {
    MessageBoxRecorder boxes;
    auto chooser = NewChooser();
    chooser->edPath->SetText("typed");
    FailingSetCurrentDirectory notReady(ERROR_NOT_READY);
    ChooseDrive(*chooser->cbDrives, 'z');
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, "Not ready.");
    EXPECT_EQ(chooser->cbDrives->Drive(), 'Z') << "the box shows the drive chosen";
    EXPECT_EQ(chooser->lbDir->Directory(), dir.Path());
    EXPECT_EQ(chooser->edPath->Text(), "typed");
    EXPECT_EQ(changes, 0);
}

TEST_F(BrowseButton, OkTakesThePathFieldAndLeavesTheCurrentDirectoryWhereTheListWas) {
    const struct {
        const char* what;
        std::function<void(TFolderDlg&)> act;
        std::string destination;
        std::string listFolder;
    } cases[] = {
        {"Enter without editing", [](TFolderDlg&) { PostKeyToFocus(VK_RETURN); }, dir / "Gamma\\New",
         dir / "Gamma"},
        {"Enter in the directory list",
         [](TFolderDlg& d) {
             d.lbDir->SetFocus();
             PostKeyToFocus(VK_RETURN);
         },
         dir / "Gamma\\New", dir / "Gamma"},
        {"typed path, Enter",
         [](TFolderDlg& d) {
             d.edPath->SetText("D:\\Somewhere\\Else\\");
             PostKeyToFocus(VK_RETURN);
         },
         "D:\\Somewhere\\Else", dir / "Gamma"},
        {"folder entered, OK clicked",
         [](TFolderDlg& d) {
             DoubleClick(d.lbDir->Handle(), "Inner");
             PostMessageA(d.btOK->Handle(), BM_CLICK, 0, 0);
         },
         dir / "Gamma\\Inner", dir / "Gamma\\Inner"},
        {"empty path field, Enter",
         [](TFolderDlg& d) {
             d.edPath->SetText("");
             PostKeyToFocus(VK_RETURN);
         },
         "", dir / "Gamma"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetCurrentDirectoryA(dir.Path().c_str());
        bool seeded = false;
        WhenChooserShown chooser([&](TFolderDlg& d) {
            seeded = d.edPath->Text() == dir / "Gamma\\New" && d.edPath->Focused();
            EXPECT_FALSE(IsWindowEnabled(wnd.Handle())) << "the setup window takes no input";
            c.act(d);
        });
        Browse(dir / "Gamma\\New");
        EXPECT_EQ(chooser.Shown(), 1);
        EXPECT_TRUE(seeded) << "the path field holds the destination and has the focus";
        EXPECT_EQ(wnd.lbDest->Caption(), c.destination);
        EXPECT_TRUE(wnd.btInstall->Focused());
        EXPECT_TRUE(IsWindowEnabled(wnd.Handle()));
        EXPECT_EQ(FindWindowA("TForm", "Choose Folder"), nullptr) << "the chooser is destroyed";
        EXPECT_EQ(CurrentDirectory(), c.listFolder) << "where the list was last";
    }
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(BrowseButton, CancelEscAndCloseLeaveTheDestination) {
    const struct {
        const char* what;
        void (*act)(TFolderDlg&);
    } cases[] = {
        {"Cancel", [](TFolderDlg& d) { PostMessageA(d.btCancel->Handle(), BM_CLICK, 0, 0); }},
        {"Esc", [](TFolderDlg&) { PostKeyToFocus(VK_ESCAPE); }},
        {"close command", [](TFolderDlg& d) { PostMessageA(d.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetCurrentDirectoryA(dir.Path().c_str());
        WhenChooserShown chooser([&](TFolderDlg& d) {
            d.edPath->SetText("C:\\Other");
            DoubleClick(d.lbDir->Handle(), "Alpha");
            c.act(d);
        });
        Browse(dir / "New");
        EXPECT_EQ(chooser.Shown(), 1);
        EXPECT_EQ(wnd.lbDest->Caption(), dir / "New");
        EXPECT_TRUE(wnd.btInstall->Focused());
        EXPECT_EQ(CurrentDirectory(), dir / "Alpha") << "not restored after Cancel";
    }
}

TEST_F(BrowseButton, AltBOpensTheChooser) {
    WhenChooserShown chooser([](TFolderDlg&) { PostKeyToFocus(VK_ESCAPE); });
    wnd.lbDest->SetCaption(dir / "New");
    wnd.cbLaunch->SetFocus();
    PressAlt('b');
    EXPECT_EQ(chooser.Shown(), 1);
    EXPECT_TRUE(wnd.btInstall->Focused());
}

TEST_F(BrowseButton, ErrorWhileSeedingShowsItAndNoChooser) {
    const struct {
        std::string destination;
        const char* message;
    } cases[] = {
        {"", "List index out of bounds (0)"},
        {MissingDrive() + "\\Orvantis", "Path not found."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.destination);
        WhenChooserShown chooser([](TFolderDlg&) { PostKeyToFocus(VK_ESCAPE); });
        for (int attempt = 0; attempt < 2; ++attempt) {
            const size_t shownBefore = boxes.Calls().size();
            Browse(c.destination);
            ASSERT_EQ(boxes.Calls().size(), shownBefore + 1);
            EXPECT_EQ(boxes.Calls().back().text, c.message);
            EXPECT_EQ(boxes.Calls().back().caption, "Setup");
        }
        EXPECT_EQ(chooser.Shown(), 0);
        EXPECT_EQ(wnd.lbDest->Caption(), c.destination);
        EXPECT_TRUE(wnd.btBrowse->Focused()) << "Install does not get the focus";
        EXPECT_EQ(FindWindowA("TForm", "Choose Folder"), nullptr);
        EXPECT_EQ(CurrentDirectory(), dir.Path());
    }
}
