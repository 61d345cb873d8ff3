#include "InstallationLock.h"

#include "Platform.h"

namespace platform {

namespace {

// Whether the object was there already, as the attempt to make it tells: the
// attempt opened a mutex of the name, or was refused because the object's
// security refuses this user or the name is an object of another kind.
bool Exists(bool opened, DWORD error) {
    if (opened) return error == ERROR_ALREADY_EXISTS;
    return error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_HANDLE;
}

}  // namespace

InstallationLock::InstallationLock(const wchar_t* name) {
    SetLastError(ERROR_SUCCESS);
    KernelHandle object(services().CreateMutexW(nullptr, FALSE, name));
    heldByAnother_ = Exists(object.Valid(), GetLastError());
    if (!heldByAnother_) handle_ = std::move(object);
}

}  // namespace platform
