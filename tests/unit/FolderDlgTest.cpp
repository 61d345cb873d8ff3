// The folder chooser against real folders and the real current directory: its
// layout and keys, seeding it with a path and reading the path back, and the
// path field following the directory list.
#include <gtest/gtest.h>

#include <algorithm>

#include "ChooserSupport.h"
#include "Layouts.h"
#include "platform/Handles.h"

using namespace testing_support;
using namespace vcl;

TEST_F(FolderChooser, IsLaidOutAsDesigned) {
    auto chooser = NewChooser();
    EXPECT_EQ(chooser->Caption(), "Choose Folder");
    EXPECT_EQ(GetWindow(chooser->Handle(), GW_OWNER), Application->Handle());
    ExpectLaidOut(*chooser, 250, 251, ChooserLayout(*chooser));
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

// Seeded with a path through a folder whose name differs from that of the
// folder it is on only in how it is written, the chooser opens on the folder
// of the path: the file system compares names unit by unit, letter case
// aside, and tells such names apart however alike they read.
TEST_F(FolderChooser, TellsFoldersApartAsTheFileSystemDoes) {
    const struct {
        const char* onFolder;
        const char* seeded;
        bool sameFolder;
    } cases[] = {
        {"Caf\u00e9", "Cafe\u0301", false},  // "é" as one character, and as "e" and a combining accent
        {"Cafe\u0301", "Caf\u00e9", false},
        {"stra\u00dfe", "STRASSE", false},  // "ß", and the letters it is written with in capitals
        {"\u00c5ngstr\u00f6m", "\u212bngstr\u00f6m", false},  // "Å", and the Angstrom sign
        {"Caf\u00e9", "CAF\u00c9", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.onFolder) + ", then " + c.seeded);
        TempDir folders;
        MakeDirectory(folders / c.onFolder);
        MakeDirectory(folders / c.onFolder + "\\inside first");
        if (!c.sameFolder) {
            ASSERT_TRUE(MakeDirectory(folders / c.seeded)) << "the file system holds both";
            MakeDirectory(folders / c.seeded + "\\inside second");
        }
        auto chooser = NewChooser();
        chooser->SetPath(folders / c.onFolder);
        changes = 0;
        chooser->SetPath(folders / c.seeded);
        EXPECT_EQ(chooser->edPath->Text(), folders / c.seeded);
        EXPECT_EQ(chooser->lbDir->Directory(), folders / (c.sameFolder ? c.onFolder : c.seeded));
        EXPECT_EQ(ListItems(chooser->lbDir->Handle()).back(), c.sameFolder ? "inside first" : "inside second");
        EXPECT_EQ(changes, c.sameFolder ? 0 : 1);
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

namespace {

HFONT FontOf(const TControl& control) { return ControlFont(control.Handle()); }

std::string FaceOf(const TControl& control) { return platform::Utf8(ControlLogFont(control.Handle()).lfFaceName); }

// Whether the control's font has a glyph for each character of its text
// beyond ASCII, which the form's face has: the system draws those the font
// lacks (the Latin letters of a path, beside a face of another script's) from
// its own fallback faces.
bool DrawsEveryCharacterBeyondAscii(const TControl& control) {
    std::string beyondAscii;
    for (char byte : control.Caption())
        if (static_cast<unsigned char>(byte) > 0x7F) beyondAscii += byte;
    return FontHasEvery(FontOf(control), beyondAscii);
}

}  // namespace

// The form's face draws what it can; a text with characters it lacks is drawn
// in a face that has them, and shows in the field: also a name with a
// combining accent ("Cafe" and U+0301, as some archives write "Café"), and
// names in scripts whose faces have no Latin letters (Devanagari, Thai). Each
// path in a chooser of its own, which has found no face for another text.
TEST_F(FolderChooser, DrawsEachPathInAFaceThatHasItsCharacters) {
    const char* const paths[] = {"C:\\Apps\\Orvantis",         "C:\\Zürich",   "C:\\Программы",
                                 "C:\\山田のアプリ\\Orvantis",    "C:\\Cafe\u0301\\Orvantis", "C:\\हिन्दी ऐप",
                                 "C:\\โปรแกรม ไทย\\Orvantis"};
    for (const char* path : paths) {
        auto chooser = NewChooser();
        chooser->Show();
        // Unfocused, the field shows its text unselected and without a caret.
        chooser->btOK->SetFocus();
        chooser->SetPath(path);
        const std::string face = FaceOf(*chooser->edPath);
        if (face != FaceOf(*chooser->Label1)) {
            EXPECT_TRUE(DrawsEveryCharacterBeyondAscii(*chooser->edPath)) << path << " in " << face;
        }
        EXPECT_TRUE(ShowsText(chooser->edPath->Handle())) << path << " in " << face;
    }
    auto chooser = NewChooser();
    chooser->Show();
    const std::string ownFace = FaceOf(*chooser->Label1);
    chooser->SetPath("C:\\Zürich");
    EXPECT_EQ(FaceOf(*chooser->edPath), ownFace) << "the form's face has every Latin letter";
    chooser->edPath->SetFocus();
    SendMessageW(chooser->edPath->Handle(), EM_SETSEL, 9, 9);
    for (wchar_t typed : std::wstring(L"\\山")) SendMessageW(chooser->edPath->Handle(), WM_CHAR, typed, 1);
    Application->ProcessMessages();
    EXPECT_EQ(chooser->edPath->Text(), "C:\\Zürich\\山");
    EXPECT_NE(FaceOf(*chooser->edPath), ownFace) << "as the user types";
    EXPECT_TRUE(DrawsEveryCharacterBeyondAscii(*chooser->edPath)) << "as the user types";
}

// A face found for one script stays while another is found for a second: the
// path field may show a Japanese path while the list draws a Georgian name.
TEST_F(FolderChooser, KeepsEveryFaceItFoundForOtherScripts) {
    auto chooser = NewChooser();
    chooser->SetPath("C:\\山田のアプリ");
    const HFONT pathFont = FontOf(*chooser->edPath);
    const HFONT georgianFont = chooser->Font().For("ქართული");
    ASSERT_NE(georgianFont, pathFont) << "the installed fonts give the two scripts one face";
    ASSERT_NE(georgianFont, chooser->Font().For("Программы")) << "Georgian letters need a face found for them";
    LOGFONTW font = {};
    EXPECT_NE(GetObjectW(pathFont, sizeof font, &font), 0) << "the path field's font is still a font";
    EXPECT_EQ(FontOf(*chooser->edPath), chooser->Font().For("C:\\山田のアプリ"));
}

// Moved to a display of another DPI, the chooser lays itself out again: its
// list's items and the drive box's drop-down list with it.
TEST_F(FolderChooser, LaysItselfOutAgainWhenItsDpiChanges) {
    auto chooser = NewChooser();
    for (int dpi : {144, 96}) {
        SCOPED_TRACE(dpi);
        ChangeDpi(*chooser, dpi);
        ExpectLaidOut(*chooser, 250, 251, ChooserLayout(*chooser), dpi);
        EXPECT_EQ(chooser->lbDir->ItemHeight(), MulDiv(16, dpi, 96));
        RECT dropDown;
        SendMessageW(chooser->cbDrives->Handle(), CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropDown));
        EXPECT_GT(dropDown.bottom - dropDown.top, MulDiv(19 + 2 * 16, dpi, 96)) << "a drop-down list of several drives";
    }
}
