// Reader of form definitions: objects nested by parent, "Name = value"
// properties. Values are integers, quoted strings ('' stands for one quote),
// identifiers and sets of identifiers in brackets.
//
//   object SetupWnd: TSetupWnd
//     Caption = '%s Instalation'
//     object btInstall: TButton
//       Left = 8
//       Anchors = [akLeft, akBottom]
//     end
//   end
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vcl {

struct FormValue {
    enum class Kind { Integer, String, Identifier, Set };
    Kind kind = Kind::Identifier;
    std::string text;               // string or identifier
    long number = 0;                // integer
    std::vector<std::string> items; // set

    int AsInteger(const std::string& property) const;
    const std::string& AsString(const std::string& property) const;
    const std::string& AsIdentifier(const std::string& property) const;
    bool AsBoolean(const std::string& property) const;
};

struct FormObject {
    std::string name;
    std::string className;
    std::vector<std::pair<std::string, FormValue>> properties;
    std::vector<FormObject> children;
};

// Parses one form definition; raises EFormError with the line number on
// malformed text.
FormObject ReadFormDefinition(const std::string& text);

}  // namespace vcl
