// Owners of the Windows handles that the code opens and must give back: each
// releases its handle when it goes, on every way out.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <utility>

namespace platform {

// A window's device context, released to the window when the owner goes.
class WindowDC {
public:
    explicit WindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~WindowDC() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    HDC Get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// A pen, brush, font or other GDI object, deleted when the owner goes.
template <class Object>
class GdiObject {
public:
    explicit GdiObject(Object object = nullptr) : object_(object) {}
    ~GdiObject() { Reset(); }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    Object Get() const { return object_; }
    // Deletes the object held, then holds another.
    void Reset(Object object = nullptr) {
        if (object_) DeleteObject(object_);
        object_ = object;
    }

private:
    Object object_;
};

// An object selected into a device context for a scope; the object selected
// before comes back when the owner goes.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    ~SelectedObject() { SelectObject(dc_, previous_); }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// A device context's drawing kept inside a rectangle while the owner lives;
// the clipping it had before comes back after.
class ClippedDC {
public:
    ClippedDC(HDC dc, const RECT& box) : dc_(dc), saved_(SaveDC(dc)) {
        IntersectClipRect(dc, box.left, box.top, box.right, box.bottom);
    }
    ~ClippedDC() { RestoreDC(dc_, saved_); }
    ClippedDC(const ClippedDC&) = delete;
    ClippedDC& operator=(const ClippedDC&) = delete;

private:
    HDC dc_;
    int saved_;
};

// A kernel object's handle (a process, a snapshot), closed when the owner
// goes. Null and INVALID_HANDLE_VALUE, which the system's calls give for
// failure, hold nothing.
class KernelHandle {
public:
    explicit KernelHandle(HANDLE handle = nullptr) : handle_(handle) {}
    ~KernelHandle() {
        if (Valid()) CloseHandle(handle_);
    }
    KernelHandle(KernelHandle&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    KernelHandle& operator=(KernelHandle&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    KernelHandle(const KernelHandle&) = delete;
    KernelHandle& operator=(const KernelHandle&) = delete;
    bool Valid() const { return handle_ && handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle_; }

private:
    HANDLE handle_;
};

// A search of a folder's entries, closed when the owner goes. It starts on the
// first entry that matches the pattern; Next moves on.
class FindHandle {
public:
    explicit FindHandle(const wchar_t* pattern) : search_(FindFirstFileW(pattern, &entry_)) {}
    ~FindHandle() {
        if (Found()) FindClose(search_);
    }
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    // False when nothing matched the pattern.
    bool Found() const { return search_ != INVALID_HANDLE_VALUE; }
    const WIN32_FIND_DATAW& Entry() const { return entry_; }
    // Moves to the next entry; false when there is none.
    bool Next() { return FindNextFileW(search_, &entry_) != FALSE; }

private:
    WIN32_FIND_DATAW entry_;
    HANDLE search_;
};

}  // namespace platform
