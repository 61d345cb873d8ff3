// Simple modal messages.
#pragma once

#include <string>

namespace vcl {

// Shows a text with one OK button (default and cancel alike), captioned with
// the application's title, and returns once the user has closed it.
void ShowMessage(const std::string& text);

}  // namespace vcl
