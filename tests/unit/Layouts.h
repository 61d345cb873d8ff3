// The designed layouts of the two windows, and the check that every text the
// windows show on start fits its control.
#pragma once

#include <vector>

#include "TestSupport.h"
#include "setup/FolderDlgs.h"
#include "setup/Main.h"

namespace testing_support {

// Each control's place and size as the form definitions give them, at 96
// pixels per inch.
std::vector<ControlLayout> SetupWndLayout(TSetupWnd& wnd);
std::vector<ControlLayout> ChooserLayout(TFolderDlg& chooser);

// Checks that the text of every label, button, check box and group box of a
// form fits its control, measured with the font the control draws it with:
// a check box's text beside its box, a group box's caption within its frame.
void ExpectTextsFit(const vcl::TForm& form);

// The font a control draws with, and what it is.
HFONT ControlFont(HWND control);
LOGFONTW ControlLogFont(HWND control);

}  // namespace testing_support
