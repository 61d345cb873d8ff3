/*
 * Passes the text on to Application's message box, with MB_OK.
 */
#include "Dialogs.h"

#include "Application.h"

namespace vcl {

void ShowMessage(const std::string& text) { Application->ShowMessageBox(text, MB_OK); }

}  // namespace vcl
