#include "InstallationLock.h"

namespace platform {

InstallationLock::InstallationLock(const wchar_t* name) {
    SetLastError(ERROR_SUCCESS);
    KernelHandle object(CreateMutexW(nullptr, FALSE, name));
    const DWORD error = GetLastError();
    heldByAnother_ = error == ERROR_ALREADY_EXISTS || (!object.Valid() && error == ERROR_ACCESS_DENIED);
    if (!heldByAnother_) handle_ = std::move(object);
}

}  // namespace platform
