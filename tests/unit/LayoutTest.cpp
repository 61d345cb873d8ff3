// Both windows at the DPI of the display they open on: laid out from their
// definitions scaled to it, every text fitting its control, and the directory
// list cutting no more of a folder name than at 96 pixels per inch. Run in
// prefixes of several DPIs by the end-to-end DPI table, which names the
// display's DPI in LAYOUT_TEST_DPI.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChooserSupport.h"
#include "Layouts.h"
#include "Product.h"
#include "TestSupport.h"
#include "platform/Handles.h"
#include "vcl/Application.h"

using namespace testing_support;
using namespace vcl;

namespace {

const char* const Proposal = "C:\\Program Files\\" PRODUCT_NAME;

// How much of each listed folder name the list cuts off, in pixels: the name
// in the fonts it is drawn with, against the room its item leaves it.
std::vector<int> CutOffNames(TFolderDlg& chooser) {
    const HWND list = chooser.lbDir->Handle();
    std::vector<int> cuts;
    const std::vector<std::string> names = ListItems(list);
    for (size_t i = 0; i < names.size(); ++i) {
        RECT item;
        SendMessageW(list, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&item));
        platform::WindowDC dc(list);
        const int width = chooser.Font().Extent(dc.Get(), names[i], DT_NOPREFIX).cx;
        const int room = item.right - item.left - chooser.lbDir->TextIndent(static_cast<int>(i));
        cuts.push_back(width > room ? width - room : 0);
    }
    return cuts;
}

// The display's DPI as the caller knows it, or 0.
int DisplayDpi() {
    wchar_t value[8] = {};
    GetEnvironmentVariableW(L"LAYOUT_TEST_DPI", value, 8);
    return _wtoi(value);
}

}  // namespace

TEST(Layout, BothWindowsScaleTheirDefinitionsToTheDisplaysDpi) {
    TSetupWnd wnd(*Application);
    const int dpi = wnd.Dpi();
    if (DisplayDpi() != 0) {
        EXPECT_EQ(dpi, DisplayDpi()) << "the window is laid out for the display it is on";
    }
    ExpectLaidOut(wnd, 310, 271, SetupWndLayout(wnd), dpi);
    EXPECT_EQ(ControlLogFont(wnd.cbLaunch->Handle()).lfHeight, MulDiv(-11, dpi, 96));
    CurrentDirectoryGuard guard;
    EnterDirectory("C:\\");
    TFolderDlg chooser(*Application);
    ExpectLaidOut(chooser, 250, 251, ChooserLayout(chooser), dpi);
    EXPECT_EQ(chooser.lbDir->ItemHeight(), MulDiv(16, dpi, 96));
}

TEST(Layout, EveryTextFitsItsControl) {
    TSetupWnd wnd(*Application);
    ExpectTextsFit(wnd);
    TFolderDlg chooser(*Application);
    ExpectTextsFit(chooser);
}

TEST(Layout, TheDirectoryListCutsNoMoreOfAFolderNameThanAt96Dpi) {
    CurrentDirectoryGuard guard;
    TFolderDlg chooser(*Application);
    chooser.SetPath(Proposal);
    const int dpi = chooser.Dpi();
    const std::vector<std::string> names = ListItems(chooser.lbDir->Handle());
    const std::vector<int> cuts = CutOffNames(chooser);
    ChangeDpi(chooser, 96);
    const std::vector<int> designCuts = CutOffNames(chooser);
    ASSERT_EQ(cuts.size(), designCuts.size());
    for (size_t i = 0; i < cuts.size(); ++i)
        EXPECT_LE(MulDiv(cuts[i], 96, dpi), designCuts[i] + 1) << names[i] << " at " << dpi << " dpi";
}
