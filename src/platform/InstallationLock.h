// One installation or removal of the product at a time on the machine: every
// installer and uninstaller of the product, of any release and whichever
// user's, holds one named object while it runs.
#pragma once

#include "Handles.h"

namespace platform {

class InstallationLock {
public:
    // Takes the lock named name (in the machine's namespace: "Global\..."),
    // unless another process holds it. The lock is the object's existence,
    // which lasts while any process holds a handle to it, so that a process
    // that ends, however, lets it go.
    explicit InstallationLock(const wchar_t* name);

    // Whether another process holds the lock (also where its object refuses
    // this user, or another kind of object has taken its name): this one then
    // holds nothing and must change nothing.
    bool HeldByAnother() const { return heldByAnother_; }

    // The handle that holds the lock, which no process started inherits;
    // none where the system could make no such object at all: the lock is
    // then not kept, rather than every installation refused.
    HANDLE Handle() const { return handle_.Get(); }

private:
    KernelHandle handle_;
    bool heldByAnother_;
};

}  // namespace platform
