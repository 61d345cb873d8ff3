/*
 * Turns system error codes and the current directory into 8-bit text, compares names without
 * regard to ASCII case, and formats printf-style text. Format only starts the argument list and
 * leaves the work to FormatArgs.
 */
#include "SysUtils.h"

#include <cstdarg>
#include <cstdio>

#include "platform/Platform.h"

namespace vcl {

std::string SysErrorMessage(std::uint32_t code) {
    wchar_t buffer[256];
    DWORD length = platform::services().FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                                       nullptr, code, 0, buffer, 256, nullptr);
    while (length > 0 && (buffer[length - 1] <= L' ' || buffer[length - 1] == L'.')) --length;
    return platform::Utf8(buffer, length);
}

std::string GetCurrentDir() {
    // Zeroed, so that a call that writes nothing gives an empty text.
    wchar_t path[MAX_PATH] = {};
    platform::services().GetCurrentDirectoryW(MAX_PATH, path);
    return platform::Utf8(path);
}

bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        // Setting bit 0x20 folds 'A' (0x41) onto 'a' (0x61). It also folds '@' onto '`' (0x60),
        // hence the range check: bytes that differ match only as letters.
        if (x != y && ((x | 0x20) != (y | 0x20) || (x | 0x20) < 'a' || (x | 0x20) > 'z')) return false;
    }
    return true;
}

// Formats with the C runtime of Windows itself: C++ programs otherwise get
// MinGW's own C99 printf, which is larger (see the size choices in
// docs/design.md).
std::string FormatArgs(const char* format, va_list args) {
    va_list measure;
    // Measuring uses up an argument list, so it runs on a copy and args stays fresh for the
    // writing.
    va_copy(measure, args);
    int length = _vscprintf(format, measure);
    va_end(measure);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    // The extra one lets the NUL fall on the string's own terminator.
    if (length > 0) _vsnprintf(&text[0], text.size() + 1, format, args);
    return text;
}

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatArgs(format, args);
    va_end(args);
    return text;
}

}  // namespace vcl
