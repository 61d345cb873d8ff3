// Text at the Windows boundary. Inside, strings are 8-bit and hold UTF-8;
// every call into Windows takes and gives UTF-16 through the wide functions.
// These are the only conversions between the two.
#pragma once

#include <cstddef>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Zero-terminated UTF-16 text for the wide functions. (A vector: the
// library's wide string class would add to the program's size; see the size
// choices in docs/design.md.)
class WideText {
public:
    WideText() : units_(1, L'\0') {}
    explicit WideText(std::vector<wchar_t> units) : units_(std::move(units)) {}
    // A copy of zero-terminated UTF-16 text.
    explicit WideText(const wchar_t* text) : units_(text, text + std::wcslen(text) + 1) {}
    const wchar_t* c_str() const { return units_.data(); }
    wchar_t* data() { return units_.data(); }
    // The UTF-16 units, the terminating zero not counted.
    std::size_t size() const { return units_.size() - 1; }

private:
    std::vector<wchar_t> units_;
};

// UTF-8 text as UTF-16; a byte that starts no valid sequence becomes U+FFFD.
WideText Wide(const std::string& text);

// UTF-16 text as UTF-8: up to the first zero, or count units when given.
std::string Utf8(const wchar_t* text);
std::string Utf8(const wchar_t* text, std::size_t count);

// UTF-8 text with each letter and the combining marks after it written as one
// character where Unicode has one ("e" and U+0301 as "é"): the same text to a
// reader, which a face without the marks can draw.
std::string Composed(const std::string& text);

}  // namespace platform
