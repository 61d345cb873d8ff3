#include "ComObj.h"

#include <vector>

namespace vcl {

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
