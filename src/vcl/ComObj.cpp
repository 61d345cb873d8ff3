#include "ComObj.h"

#include <vector>

namespace vcl {

namespace {

constexpr DWORD kMessageBufferSize = 256;

bool IsTrailingJunk(char c) { return static_cast<unsigned char>(c) <= ' ' || c == '.'; }

// The system's text for a code, without trailing spaces, control characters
// and full stops; empty when the system has no text for it.
std::string SysErrorMessage(DWORD code) {
    char buffer[kMessageBufferSize];
    DWORD length = platform::services().FormatMessageA(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
        kMessageBufferSize, nullptr);
    while (length > 0 && IsTrailingJunk(buffer[length - 1])) --length;
    return std::string(buffer, length);
}

}  // namespace

void OleCheck(HRESULT result) {
    if (!FAILED(result)) return;
    const DWORD code = static_cast<DWORD>(result);
    std::string message = SysErrorMessage(code);
    if (message.empty()) message = Format("OLE error %.8X", static_cast<unsigned>(code));
    throw EOleSysError(message, code);
}

std::wstring StringToOleStr(const std::string& text) {
    const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::vector<wchar_t> wide(static_cast<size_t>(length));
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), length);
    return std::wstring(wide.data());
}

}  // namespace vcl
