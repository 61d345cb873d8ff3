// COM support: the error raised for a failed result, interface references
// released by their owner, and memory that COM allocated for the caller.
#pragma once

#include "platform/Platform.h"
#include "vcl/SysUtils.h"

namespace vcl {

// Raises EOleSysError for a failed result (bit 31 set); any other result
// counts as success. The message is the system's text for the code, or
// "OLE error XXXXXXXX" when the system has none.
void OleCheck(HRESULT result);

// One counted reference to a COM interface, released when the owner goes.
template <class I>
class TComPtr {
public:
    TComPtr() = default;
    ~TComPtr() { Release(); }
    TComPtr(const TComPtr&) = delete;
    TComPtr& operator=(const TComPtr&) = delete;

    I* operator->() const { return interface_; }
    I* Get() const { return interface_; }

    // The slot that a creating or querying call fills; a reference held
    // before is released first.
    void** Out() { return reinterpret_cast<void**>(OutPtr()); }
    // The same slot, for a call that hands out this interface by its type.
    I** OutPtr() {
        Release();
        return &interface_;
    }

private:
    void Release() {
        if (interface_) interface_->Release();
        interface_ = nullptr;
    }

    I* interface_ = nullptr;
};

// Asks an object for another of its interfaces, as an interface cast does:
// raises EIntfCastError "Interface not supported" when the object lacks it.
template <class From, class To>
void IntfCast(const TComPtr<From>& object, REFIID iid, TComPtr<To>& target) {
    if (FAILED(object->QueryInterface(iid, target.Out()))) throw EIntfCastError("Interface not supported");
}

// Memory that a COM service allocated for the caller, freed with
// CoTaskMemFree when the owner goes.
template <class T>
class TCoTaskMemPtr {
public:
    TCoTaskMemPtr() = default;
    ~TCoTaskMemPtr() { CoTaskMemFree(memory_); }
    TCoTaskMemPtr(const TCoTaskMemPtr&) = delete;
    TCoTaskMemPtr& operator=(const TCoTaskMemPtr&) = delete;

    T* Get() const { return memory_; }
    T** Out() {
        CoTaskMemFree(memory_);
        memory_ = nullptr;
        return &memory_;
    }

private:
    T* memory_ = nullptr;
};

}  // namespace vcl
