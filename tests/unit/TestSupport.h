// Helpers shared by the unit tests: scratch folders on the Wine drive, file
// contents, the current directory, and a recorder for message boxes.
#pragma once

#include <string>
#include <vector>

#include "platform/Platform.h"

namespace testing_support {

// A fresh folder below the system's temporary folder, removed with all it
// holds when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

private:
    std::string path_;
};

// Restores the process's current directory when the object goes.
class CurrentDirectoryGuard {
public:
    CurrentDirectoryGuard();
    ~CurrentDirectoryGuard();
    CurrentDirectoryGuard(const CurrentDirectoryGuard&) = delete;
    CurrentDirectoryGuard& operator=(const CurrentDirectoryGuard&) = delete;

private:
    std::string saved_;
};

std::string CurrentDirectory();
// A drive letter and colon that this machine does not have.
std::string MissingDrive();
bool DirExists(const std::string& path);
bool FileExists(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
void RemoveTree(const std::string& path);

struct MessageBoxCall {
    HWND owner;
    std::string text;
    std::string caption;
    UINT flags;
};

// Records every message box instead of showing it, for its lifetime.
class MessageBoxRecorder {
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;
    const std::vector<MessageBoxCall>& Calls() const;
    void Clear();

private:
    platform::ScopedOverride<decltype(&::MessageBoxA)> override_;
};

// Sends a key press (down and up) to the focused window through the
// application's message loop.
void PressKey(WPARAM key);

}  // namespace testing_support
