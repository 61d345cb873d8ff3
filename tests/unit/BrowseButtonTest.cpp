// The setup window's Browse button: the chooser it opens, what OK, Cancel,
// Esc and the close command leave behind, and errors while seeding.
#include <gtest/gtest.h>

#include <functional>

#include "ChooserSupport.h"

using namespace testing_support;
using namespace vcl;

// Each case seeds the chooser with Gamma\New, a folder the fixture never makes, so the list stands
// at Gamma while the path field holds the whole path. OK hands over the field's text, whereas the
// current directory follows the list, so the two expected values differ unless the list was moved.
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
             // The closing backslash is dropped on OK, and typing does not move the list, so the
             // current directory is still Gamma.
             d.edPath->SetText("D:\\Somewhere\\Else\\");
             PostKeyToFocus(VK_RETURN);
         },
         "D:\\Somewhere\\Else", dir / "Gamma"},
        {"folder entered, OK clicked",
         [](TFolderDlg& d) {
             // The double click is sent, so Inner has been entered before the posted OK click is
             // handled; entering it replaces the whole path, New included.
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
        // A finished case leaves the current directory where its list ended, so each one starts
        // again from the scratch folder.
        SetCurrentDirectoryA(dir.Path().c_str());
        bool seeded = false;
        WhenChooserShown chooser([&](TFolderDlg& d) {
            // Noted before the action runs, since that may edit the field or move the focus.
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

// The action edits the field and enters Alpha first, so that there is something to discard: the
// caption stays at New, but the current directory remains Alpha, because backing out does not undo
// the list's moves.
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
    // The focus starts on another control, so the chooser opens by the shortcut and not by a
    // focused Browse button.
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
        // Were a chooser to appear after all, Esc would end its modal loop, and the count below
        // would fail instead of the test hanging.
        WhenChooserShown chooser([](TFolderDlg&) { PostKeyToFocus(VK_ESCAPE); });
        // The second attempt shows that a failed one leaves the button usable.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // The recorder keeps the boxes of earlier attempts, so the total grows by one each
            // time: 1, 2, 3, then 4 over both cases.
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
