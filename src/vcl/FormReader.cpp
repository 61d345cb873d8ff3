/*
 * Turns the text of a form definition into a tree of FormObject values by recursive descent. One
 * parser moves a single position through the text; each reading method starts there and leaves it
 * just after what it took, so the order of calls is the grammar. Nested objects recurse, and
 * malformed syntax ends the parse with an EFormError. The values keep the kind they were written
 * in, and the typed accessors check it later, when a property is asked for.
 */
#include "FormReader.h"

#include <cctype>

#include "SysUtils.h"

namespace vcl {

namespace {

class Parser {
public:
    explicit Parser(const std::string& text) : text_(text) {}

    FormObject ReadRoot() {
        FormObject root = ReadObject();
        SkipBlanks();
        // Blanks may follow the outermost object, but a second root object is an error.
        if (pos_ < text_.size()) Fail("text after the last 'end'");
        return root;
    }

private:
    FormObject ReadObject() {
        Expect("object");
        FormObject object;
        object.name = ReadWord();
        SkipBlanks();
        if (!Take(':')) Fail("':' expected after the object name");
        object.className = ReadWord();
        for (;;) {
            std::string word = ReadWord();
            if (word == "end") return object;
            if (word == "object") {
                // Steps back over the word just read, because the nested call expects to read
                // "object" itself. ReadWord stops right after the word, so its length leads
                // exactly to its start.
                pos_ -= word.size();
                object.children.push_back(ReadObject());
                continue;
            }
            SkipBlanks();
            if (!Take('=')) Fail("'=' expected after " + word);
            // Properties stay in the order written, and a repeated name is kept twice.
            object.properties.emplace_back(word, ReadValue());
        }
    }

    FormValue ReadValue() {
        SkipBlanks();
        FormValue value;
        if (pos_ >= text_.size()) Fail("value expected");
        char c = text_[pos_];
        if (c == '\'') {
            value.kind = FormValue::Kind::String;
            value.text = ReadQuoted();
        } else if (c == '[') {
            value.kind = FormValue::Kind::Set;
            ++pos_;
            SkipBlanks();
            while (!Take(']')) {
                value.items.push_back(ReadWord());
                SkipBlanks();
                // A comma is consumed here, while a closing bracket is only looked at and left for
                // the loop condition to take. "[]" gives an empty set.
                if (!Take(',') && (pos_ >= text_.size() || text_[pos_] != ']'))
                    Fail("',' or ']' expected");
            }
        } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            value.kind = FormValue::Kind::Integer;
            // The start is taken before the step, so a minus sign stays part of the number: "-12"
            // is converted whole.
            size_t start = pos_++;
            while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
            value.number = std::stol(text_.substr(start, pos_ - start));
        } else {
            value.kind = FormValue::Kind::Identifier;
            value.text = ReadWord();
        }
        return value;
    }

    std::string ReadQuoted() {
        std::string result;
        ++pos_;
        for (;;) {
            // A string must end on the line it began on. A doubled quote adds one quote and
            // reading goes on, so 'It''s' gives It's.
            if (pos_ >= text_.size() || text_[pos_] == '\n') Fail("unterminated string");
            char c = text_[pos_++];
            if (c != '\'') {
                result += c;
            } else if (pos_ < text_.size() && text_[pos_] == '\'') {
                result += '\'';
                ++pos_;
            } else {
                return result;
            }
        }
    }

    std::string ReadWord() {
        SkipBlanks();
        size_t start = pos_;
        while (pos_ < text_.size() && IsWordChar(text_[pos_])) ++pos_;
        if (start == pos_) Fail("name expected");
        return text_.substr(start, pos_ - start);
    }

    void Expect(const std::string& word) {
        if (ReadWord() != word) Fail("'" + word + "' expected");
    }

    // Consumes the character only on a match and skips no blanks, so callers skip them first where
    // they are allowed.
    bool Take(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    void SkipBlanks() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }

    static bool IsWordChar(char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
    }

    [[noreturn]] void Fail(const std::string& what) const {
        int line = 1;
        for (size_t i = 0; i < pos_ && i < text_.size(); ++i) line += text_[i] == '\n';
        throw EFormError(Format("Form definition, line %d: %s", line, what.c_str()));
    }

    // Only a reference, so the text must outlive the parser.
    const std::string& text_;
    size_t pos_ = 0;
};

[[noreturn]] void WrongKind(const std::string& property, const char* expected) {
    throw EFormError(Format("Property %s: %s expected", property.c_str(), expected));
}

}  // namespace

int FormValue::AsInteger(const std::string& property) const {
    if (kind != Kind::Integer) WrongKind(property, "integer");
    return static_cast<int>(number);
}

const std::string& FormValue::AsString(const std::string& property) const {
    if (kind != Kind::String) WrongKind(property, "string");
    return text;
}

const std::string& FormValue::AsIdentifier(const std::string& property) const {
    if (kind != Kind::Identifier) WrongKind(property, "identifier");
    return text;
}

// The spelling is matched exactly, so "true" raises the error too.
bool FormValue::AsBoolean(const std::string& property) const {
    if (kind == Kind::Identifier && text == "True") return true;
    if (kind == Kind::Identifier && text == "False") return false;
    WrongKind(property, "True or False");
}

FormObject ReadFormDefinition(const std::string& text) { return Parser(text).ReadRoot(); }

}  // namespace vcl
