/*
 * Each conversion calls Windows twice, first for the length and then to fill a buffer of that
 * size; Composed goes to UTF-16 and back through both.
 */
#include "Unicode.h"

#include <cwchar>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace platform {

WideText Wide(const std::string& text) {
    const int bytes = static_cast<int>(text.size());
    // Windows takes a zero count as an error, so empty text skips the call.
    const int length = bytes ? MultiByteToWideChar(CP_UTF8, 0, text.data(), bytes, nullptr, 0) : 0;
    // The extra unit is the terminator that WideText::size() leaves out: "é", two bytes, gives
    // length 1 and two units.
    std::vector<wchar_t> units(static_cast<std::size_t>(length) + 1, L'\0');
    if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), bytes, units.data(), length);
    return WideText(std::move(units));
}

std::string Utf8(const wchar_t* text) { return text ? Utf8(text, std::wcslen(text)) : std::string(); }

std::string Utf8(const wchar_t* text, std::size_t count) {
    const int units = static_cast<int>(count);
    const int length = units ? WideCharToMultiByte(CP_UTF8, 0, text, units, nullptr, 0, nullptr, nullptr) : 0;
    std::string result(static_cast<std::size_t>(length), '\0');
    if (length > 0) WideCharToMultiByte(CP_UTF8, 0, text, units, &result[0], length, nullptr, nullptr);
    return result;
}

std::string Composed(const std::string& text) {
    const WideText units = Wide(text);
    const int length = static_cast<int>(units.size());
    std::vector<wchar_t> composed(units.size());
    // "e" and U+0301, two units, become one; on failure the result is 0 and the text returns
    // unchanged.
    const int written = length ? FoldStringW(MAP_PRECOMPOSED, units.c_str(), length, composed.data(), length) : 0;
    return written > 0 ? Utf8(composed.data(), static_cast<std::size_t>(written)) : text;
}

}  // namespace platform
