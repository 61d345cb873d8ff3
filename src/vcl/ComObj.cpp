#include "ComObj.h"

namespace vcl {

void OleCheck(HRESULT result) {
    if (!FAILED(result)) return;
    const DWORD code = static_cast<DWORD>(result);
    std::string message = SysErrorMessage(code);
    if (message.empty()) message = Format("OLE error %.8X", static_cast<unsigned>(code));
    throw EOleSysError(message, code);
}

std::vector<wchar_t> StringToOleStr(const std::string& text) {
    const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::vector<wchar_t> wide(length > 0 ? static_cast<size_t>(length) : 1, L'\0');
    if (length > 0) MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), length);
    return wide;
}

}  // namespace vcl
