/*
 * Supplies the expected control tables for the two windows and measures whether a form's texts
 * fit. ExpectTextsFit gathers the child windows, measures each label's and button's text with the
 * control's own font, and compares that with the client area less a margin scaled to the form's
 * DPI. The tables stay at 96 pixels per inch, so whoever compares them with a live window has to
 * scale them.
 */
#include "Layouts.h"

#include <gtest/gtest.h>

#include "Product.h"
#include "platform/Handles.h"

using namespace vcl;

namespace testing_support {

std::vector<ControlLayout> SetupWndLayout(TSetupWnd& wnd) {
    // A control with a group box in its second entry is placed relative to that box: btBrowse
    // starts at 206 and is 75 wide, so it ends at 281 of GroupBox1's 293.
    return {
        {wnd.GroupBox1, nullptr, "Button", 8, 34, 293, 53, "Destination Folder"},
        {wnd.lbDest, wnd.GroupBox1, "Static", 12, 22, 189, 13, "C:\\Program Files\\" PRODUCT_NAME},
        {wnd.btBrowse, wnd.GroupBox1, "Button", 206, 16, 75, 25, "&Browse..."},
        {wnd.GroupBox2, nullptr, "Button", 8, 98, 293, 91, "Start Menu/Desktop Integration"},
        {wnd.cbStartup, wnd.GroupBox2, "Button", 12, 22, 165, 17, "Add icon to the startup menu"},
        {wnd.cbStart, wnd.GroupBox2, "Button", 12, 42, 153, 17, "Add icon to the start menu"},
        {wnd.cbDesktop, wnd.GroupBox2, "Button", 12, 62, 125, 17, "Add icon to desktop"},
        {wnd.cbLaunch, nullptr, "Button", 8, 202, 141, 17, "Launch the application"},
        {wnd.btInstall, nullptr, "Button", 8, 237, 75, 25, "Install"},
        {wnd.btCancel, nullptr, "Button", 226, 237, 75, 25, "Cancel"},
    };
}

std::vector<ControlLayout> ChooserLayout(TFolderDlg& chooser) {
    return {
        {chooser.StaticText1, nullptr, "Static", 8, 28, 35, 17, "&Path:"},
        {chooser.edPath, nullptr, "Edit", 8, 46, 233, 21, ""},
        {chooser.StaticText2, nullptr, "Static", 8, 78, 63, 17, "&Directories:"},
        {chooser.lbDir, nullptr, "ListBox", 8, 96, 145, 97, ""},
        {chooser.StaticText3, nullptr, "Static", 8, 204, 43, 17, "D&rives:"},
        {chooser.cbDrives, nullptr, "ComboBox", 8, 222, 145, 19, "C:"},
        {chooser.btOK, nullptr, "Button", 166, 96, 75, 25, "OK"},
        {chooser.btCancel, nullptr, "Button", 166, 128, 75, 25, "Cancel"},
    };
}

// The control keeps ownership of the font, so callers must not delete it. Null means the control
// uses the system font.
HFONT ControlFont(HWND control) { return reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)); }

LOGFONTW ControlLogFont(HWND control) {
    LOGFONTW font = {};
    GetObjectW(ControlFont(control), sizeof font, &font);
    return font;
}

namespace {

BOOL CALLBACK CollectChild(HWND window, LPARAM children) {
    reinterpret_cast<std::vector<HWND>*>(children)->push_back(window);
    // TRUE keeps the enumeration going; FALSE would end it after the first child.
    return TRUE;
}

// The size of a control's text on one line, in the control's font.
SIZE TextSize(HWND control, UINT format) {
    const platform::WideText text = platform::Wide(WindowText(control));
    platform::WindowDC dc(control);
    platform::SelectedObject font(dc.Get(), ControlFont(control));
    RECT box = {0, 0, 0, 0};
    // DT_CALCRECT draws nothing and grows the box from 0,0, so its right and bottom edges are the
    // text's width and height.
    DrawTextW(dc.Get(), text.c_str(), -1, &box, DT_CALCRECT | DT_SINGLELINE | format);
    return {box.right, box.bottom};
}

// The width that a control leaves its text: a check box's box and the gap
// beside it, a group box's frame on either side, a button's edges, at 96
// pixels per inch.
int TextMargin(HWND control) {
    wchar_t windowClass[16] = {};
    GetClassNameW(control, windowClass, 16);
    if (lstrcmpiW(windowClass, L"Button") != 0) return 0;
    // Button types are numbers, not separate bits, so the style is masked and compared whole.
    switch (GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) {
    case BS_AUTOCHECKBOX: return 13 + 4;
    case BS_GROUPBOX: return 2 * 8;
    default: return 2 * 3;
    }
}

}  // namespace

void ExpectTextsFit(const TForm& form) {
    std::vector<HWND> children;
    EnumChildWindows(form.Handle(), CollectChild, reinterpret_cast<LPARAM>(&children));
    for (HWND control : children) {
        wchar_t windowClass[16] = {};
        GetClassNameW(control, windowClass, 16);
        const bool isStatic = lstrcmpiW(windowClass, L"Static") == 0;
        if (!isStatic && lstrcmpiW(windowClass, L"Button") != 0) continue;
        // With SS_NOPREFIX an ampersand is drawn as a character and must count towards the width;
        // otherwise it only underlines the next letter.
        const UINT format = isStatic && (GetWindowLongW(control, GWL_STYLE) & SS_NOPREFIX) ? DT_NOPREFIX : 0;
        const SIZE text = TextSize(control, format);
        RECT client;
        GetClientRect(control, &client);
        SCOPED_TRACE(WindowText(control));
        // For cbLaunch at 96 DPI, 141 less 17 for the box and gap leaves 124 pixels for the text.
        EXPECT_LE(text.cx, client.right - form.Scale(TextMargin(control))) << "wide enough at " << form.Dpi() << " dpi";
        EXPECT_LE(text.cy, client.bottom) << "high enough at " << form.Dpi() << " dpi";
    }
}

}  // namespace testing_support
