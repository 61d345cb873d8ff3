#include "Dialogs.h"

#include "Forms.h"

namespace vcl {

void ShowMessage(const std::string& text) { Application->ShowMessageBox(text, MB_OK); }

}  // namespace vcl
