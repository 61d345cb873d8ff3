// The directory list and the drive box, as the folder chooser holds them,
// against real folders, drives and the real current directory.
#include <gtest/gtest.h>

#include <algorithm>

#include "ChooserSupport.h"

using namespace testing_support;
using namespace vcl;

namespace {

// An empty subclass, so that these tests run under a suite name of their own with FolderChooser's
// setup.
class DirectoryList : public FolderChooser {};

}  // namespace

TEST_F(DirectoryList, StartsAtTheCurrentDirectory) {
    auto chooser = NewChooser();
    HWND list = chooser->lbDir->Handle();
    EXPECT_EQ(chooser->lbDir->Directory(), dir.Path());
    // Chain gives the items expected for the folder's own path, the folder itself last. That last
    // item is saved before the subfolders are appended, as back() would then name one of those.
    std::vector<std::string> expected = Chain(dir.Path());
    const std::string current = expected.back();
    // Sorted, letter case aside; names in any script.
    for (const char* sub : {"Alpha", "beta", "Gamma", "Программы", "山田のアプリ"}) expected.push_back(sub);
    EXPECT_EQ(ListItems(list), expected);
    EXPECT_EQ(SelectedItem(list), current);
    EXPECT_EQ(chooser->cbDrives->Drive(), 'C');
    // Filling the list for the first time does not count as a change.
    EXPECT_EQ(changes, 0);
}

TEST_F(DirectoryList, ListAtARootShowsItWithItsBackslash) {
    auto chooser = NewChooser();
    chooser->lbDir->SetDirectory("C:\\");
    EXPECT_EQ(chooser->lbDir->Directory(), "C:\\");
    EXPECT_EQ(CurrentDirectory(), "C:\\");
    std::vector<std::string> items = ListItems(chooser->lbDir->Handle());
    // Stops the test before items[0] is read from an empty list, and asks for at least one folder
    // below the root.
    ASSERT_GT(items.size(), 1u);
    EXPECT_EQ(items[0], "C:\\");
    EXPECT_EQ(SelectedItem(chooser->lbDir->Handle()), "C:\\");
    // The search compares exact letters, so the folder has to be listed in lower case.
    EXPECT_NE(std::find(items.begin(), items.end(), "windows"), items.end());
}

TEST_F(DirectoryList, ListTakesPathsInTheSystemsSenseAndIgnoresItsOwnName) {
    auto chooser = NewChooser();
    TDirectoryListBox& list = *chooser->lbDir;
    // The cases run in order on one chooser, and each relative path starts from the folder that
    // the case before left. From Gamma\Inner, "..\..\beta" climbs two levels and enters beta; "C:"
    // then means the current folder of that drive, still beta, and yet counts as a change.
    // Reordering the rows changes what they mean.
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
        {dir / "Программы", dir / "Программы", 1},
        {"..\\山田のアプリ", dir / "山田のアプリ", 1},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that c.changes counts this one call and not the sum so far.
        changes = 0;
        list.SetDirectory(c.path);
        EXPECT_EQ(list.Directory(), c.folder) << "path: " << c.path;
        EXPECT_EQ(CurrentDirectory(), c.folder) << "path: " << c.path;
        EXPECT_EQ(changes, c.changes) << "path: " << c.path;
        // The edit box is expected empty where nothing changed. That holds because both such cases
        // come first; after a change the box would still show the earlier folder.
        EXPECT_EQ(chooser->edPath->Text(), c.changes ? c.folder : "") << "path: " << c.path;
    }
}

// Two folders whose names differ only in how "é" is written, as one
// character or as "e" and the combining U+0301, are listed apart and drawn
// alike, in the face of the names around them.
TEST_F(DirectoryList, DrawsANameWithACombiningAccentAsItsComposedTwin) {
    MakeDirectory(dir / "Twins");
    const std::string twins[] = {"Caf\u00e9", "Cafe\u0301"};
    for (const std::string& name : twins) MakeDirectory(dir / "Twins\\" + name);
    auto chooser = NewChooser();
    chooser->Show();
    chooser->lbDir->SetDirectory(dir / "Twins");
    const HWND list = chooser->lbDir->Handle();
    const std::vector<std::string> items = ListItems(list);
    // The twins are the last two items: both in view.
    SendMessageW(list, LB_SETTOPINDEX, items.size() - 2, 0);
    std::vector<COLORREF> drawn[2];
    for (int i = 0; i < 2; ++i) {
        // A name that is missing gives an index equal to items.size(), which the assertion below
        // catches before the index reaches the list box.
        const auto index = static_cast<size_t>(std::find(items.begin(), items.end(), twins[i]) - items.begin());
        ASSERT_LT(index, items.size()) << twins[i] << " is listed";
        RECT name;
        SendMessageW(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&name));
        // Moves the left edge to where the text starts, so that only the name's part of the row is
        // compared.
        name.left += chooser->lbDir->TextIndent(static_cast<int>(index));
        drawn[i] = ShownPixels(list, name);
        // At least one pixel must have the text colour; otherwise two blank rows would pass the
        // comparison below.
        EXPECT_NE(std::find(drawn[i].begin(), drawn[i].end(), GetSysColor(COLOR_WINDOWTEXT)), drawn[i].end())
            << twins[i] << " is drawn";
    }
    // Equal vectors also need equal lengths, so both rows must cover the same number of pixels.
    EXPECT_TRUE(drawn[0] == drawn[1]) << "the twins are drawn alike";
}

// A folder named in any script is listed in a face that has its letters:
// also one named in a script whose faces have no Latin letters (Devanagari,
// Thai). Short names, whole in the room that the list leaves them here.
TEST_F(DirectoryList, DrawsEachNameInAFaceThatHasItsLetters) {
    const std::string names[] = {"Папки", "山田", "हिन्दी ऐप", "โปรแกรม"};
    MakeDirectory(dir / "Scripts");
    for (const std::string& name : names) MakeDirectory(dir / "Scripts\\" + name);
    auto chooser = NewChooser();
    chooser->Show();
    chooser->lbDir->SetDirectory(dir / "Scripts");
    const HWND list = chooser->lbDir->Handle();
    const std::vector<std::string> items = ListItems(list);
    for (const std::string& name : names) {
        const auto index = static_cast<size_t>(std::find(items.begin(), items.end(), name) - items.begin());
        ASSERT_LT(index, items.size()) << name << " is listed";
        // Scrolls before the rectangle is asked for, because LB_GETITEMRECT answers for the list's
        // present scroll position.
        SendMessageW(list, LB_SETTOPINDEX, index, 0);
        RECT item;
        SendMessageW(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item));
        // Two separate checks follow: that the face chosen for this name has its letters, and that
        // the list really drew the row in that face.
        const HFONT face = chooser->Font().For(name);
        EXPECT_TRUE(FontHasEvery(face, name)) << name;
        EXPECT_TRUE(ShowsTextIn(list, item, face, name)) << name;
    }
}

TEST_F(DirectoryList, FolderThatCannotBeEnteredRaisesTheSystemsError) {
    const std::string missingDrive = MissingDrive();
    // The first two cases let the system fail by itself, the last two force a code. A code without
    // a text of its own is reported as a decimal number: 0x20001234 is 536870912 + 4660 =
    // 536875572.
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
        // Put in force only after the chooser is made, so that opening it still reaches the real
        // function. It lasts to the end of the round, through all the checks.
        if (c.failWith) failing = std::make_unique<FailingSetCurrentDirectory>(c.failWith);
        EXPECT_EQ(RaisedBy([&] { chooser->lbDir->SetDirectory(c.path); }), (Raised{"EInOutError", c.message, c.code}));
        // A failed change leaves everything as it was: list, selection, current directory, change
        // count and the typed text.
        EXPECT_EQ(chooser->lbDir->Directory(), dir.Path());
        EXPECT_EQ(SelectedItem(chooser->lbDir->Handle()), Chain(dir.Path()).back());
        EXPECT_EQ(CurrentDirectory(), dir.Path());
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(chooser->edPath->Text(), "typed");
    }
}

TEST_F(DirectoryList, DoubleClickOnAVanishedFolderShowsTheErrorAndKeepsTheList) {
    MessageBoxRecorder boxes;
    auto chooser = NewChooser();
    chooser->edPath->SetText("typed");
    // Removed after the list was filled, so the item is still there to be double-clicked.
    RemoveDirectoryW(platform::Wide(dir / "beta").c_str());
    DoubleClick(chooser->lbDir->Handle(), "beta");
    ASSERT_EQ(boxes.Calls().size(), 1u);
    // Here the error ends in a message box instead of reaching the caller, with a full stop added
    // to the message.
    EXPECT_EQ(boxes.Calls()[0].text, "File not found.");
    EXPECT_EQ(chooser->lbDir->Directory(), dir.Path());
    EXPECT_EQ(SelectedItem(chooser->lbDir->Handle()), Chain(dir.Path()).back());
    EXPECT_EQ(chooser->edPath->Text(), "typed");
    EXPECT_EQ(changes, 0);
}

TEST_F(DirectoryList, ChoosingADriveEntersItsCurrentFolder) {
    // Bit 0 of the mask is A:, so Z: is bit 25.
    ASSERT_TRUE(GetLogicalDrives() & (1u << ('Z' - 'A'))) << "the test needs drive Z:";
    auto chooser = NewChooser();
    chooser->SetPath(dir / "Gamma\\Not yet");
    chooser->edPath->SetText("typed");
    // Cleared after the preparations, so that only the choice of the drive is counted.
    changes = 0;

    ChooseDrive(*chooser->cbDrives, 'z');
    EXPECT_EQ(chooser->cbDrives->Drive(), 'Z');
    EXPECT_EQ(chooser->lbDir->Directory(), "Z:\\");
    EXPECT_EQ(CurrentDirectory(), "Z:\\");
    EXPECT_EQ(chooser->edPath->Text(), "Z:\\");
    // The chosen path drops the root's backslash that the edit box and the list show.
    EXPECT_EQ(chooser->GetPath(), "Z:");
    EXPECT_EQ(changes, 1);

    // The opposite direction: entering a folder on C: through the list moves the drive box back
    // from Z:.
    chooser->lbDir->SetDirectory(dir / "Alpha");
    EXPECT_EQ(chooser->cbDrives->Drive(), 'C') << "the box follows the list";
}

TEST_F(DirectoryList, DriveThatCannotBeEnteredShowsTheErrorAndKeepsTheList) {
    MessageBoxRecorder boxes;
    auto chooser = NewChooser();
    chooser->edPath->SetText("typed");
    // Made after the chooser, so that only the choice of the drive meets the failure.
    FailingSetCurrentDirectory notReady(ERROR_NOT_READY);
    ChooseDrive(*chooser->cbDrives, 'z');
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, "Not ready.");
    EXPECT_EQ(chooser->cbDrives->Drive(), 'Z') << "the box shows the drive chosen";
    // After the failure the two controls disagree: the drive box stands at Z: while the list stays
    // in its old folder.
    EXPECT_EQ(chooser->lbDir->Directory(), dir.Path());
    EXPECT_EQ(chooser->edPath->Text(), "typed");
    EXPECT_EQ(changes, 0);
}
