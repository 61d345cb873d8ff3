/*
 * Turns a failed COM result into an exception that carries the code as well as a text.
 */
#include "ComObj.h"

namespace vcl {

void OleCheck(HRESULT result) {
    if (!FAILED(result)) return;
    const DWORD code = static_cast<DWORD>(result);
    std::string message = SysErrorMessage(code);
    if (message.empty()) message = Format("OLE error %.8X", static_cast<unsigned>(code));
    throw EOleSysError(message, code);
}

}  // namespace vcl
