// Helpers shared by the unit tests: scratch folders on the Wine drive, file
// contents, the current directory, registry values, the errors that actions
// raise, a recorder for message boxes, keys pressed through the message loop
// and the layout of forms.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "vcl/Forms.h"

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
// Makes a folder the process's current directory.
void EnterDirectory(const std::string& path);
// Creates one folder; false when that fails.
bool MakeDirectory(const std::string& path);
// A drive letter and colon that this machine does not have.
std::string MissingDrive();
bool DirExists(const std::string& path);
bool FileExists(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
void RemoveTree(const std::string& path);

// A path of the given length in UTF-16 units: below base, folders of "山"
// (three bytes each in UTF-8), each short enough for a Unix file name.
std::string PathOfLength(const std::string& base, std::size_t units);

// The path of a shell special folder (a CSIDL value) as it stands now.
std::string ShellFolder(int folderId);

// The target of a shell link file, as the system's link object reads its item
// list; empty when it cannot.
std::string LinkTarget(const std::string& linkFile);

// A value of the registry: a REG_SZ value's text, a REG_DWORD value as
// "dword:" and the number in decimal; "<missing>" when there is none, and
// "<neither REG_SZ nor REG_DWORD>" for another type.
std::string RegistryValue(HKEY root, const std::string& key, const char* name);
// The names of a key's values, in upper case (the registry ignores the case of
// names) and sorted.
std::vector<std::string> RegistryValueNames(HKEY root, const std::string& key);

// What an action raised: the error's kind (its class name), its message and,
// for the kinds that carry one, its code. Nothing raised is the kind
// "nothing".
struct Raised {
    std::string kind = "nothing";
    std::string message;
    std::uint32_t code = 0;
};
bool operator==(const Raised& a, const Raised& b);
std::ostream& operator<<(std::ostream& out, const Raised& raised);
Raised RaisedBy(const std::function<void()>& action);

struct MessageBoxCall {
    HWND owner;
    std::string text;
    std::string caption;
    UINT flags;
};

// Records every message box instead of showing it, for its lifetime. A box
// with Yes and No is answered as Enter answers it, Yes, unless a test asks
// for another answer; others with OK.
class MessageBoxRecorder {
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;
    const std::vector<MessageBoxCall>& Calls() const;
    void Clear();
    void AnswerQuestionsWith(int answer);

private:
    platform::ScopedOverride<decltype(&::MessageBoxW)> override_;
};

// Records every process start instead of making it, for its lifetime: the
// command line, then " show=N" when a show state is given, and a note when a
// program or folder is given besides.
class ProcessStartRecorder {
public:
    ProcessStartRecorder();
    ~ProcessStartRecorder();
    ProcessStartRecorder(const ProcessStartRecorder&) = delete;
    ProcessStartRecorder& operator=(const ProcessStartRecorder&) = delete;
    const std::vector<std::string>& Starts() const;
    void Clear();
    // Makes the starts from now on fail, as for a program that is not there.
    void FailStarts();

private:
    platform::ScopedOverride<decltype(&::CreateProcessW)> override_;
};

// Records every deletion scheduled for the next restart instead of scheduling
// it, for its lifetime (every other move is made), with the path scheduled; a
// test may have the system refuse them.
class RestartDeletionRecorder {
public:
    RestartDeletionRecorder();
    ~RestartDeletionRecorder();
    RestartDeletionRecorder(const RestartDeletionRecorder&) = delete;
    RestartDeletionRecorder& operator=(const RestartDeletionRecorder&) = delete;
    const std::vector<std::string>& Scheduled() const;
    void Clear();
    void RefuseScheduling();

private:
    platform::ScopedOverride<decltype(&::MoveFileExW)> override_;
};

// Posts a key press (down and up) to the focused window, for a message loop
// that runs later, such as a modal form's.
void PostKeyToFocus(WPARAM key);
// Posts a key press to the focused window and dispatches it through the
// application's message loop.
void PressKey(WPARAM key);
// Presses Alt and a letter on the focused window through the message loop.
void PressAlt(char letter);

// Where a control stands and what it shows.
struct ControlLayout {
    vcl::TControl* control;
    vcl::TControl* parent;  // null: the form itself
    const char* windowClass;
    int left, top, width, height;
    const char* caption;
};

// The colours of a window's client-area pixels in a rectangle, row by row, as
// the window shows them once painted.
std::vector<COLORREF> ShownPixels(HWND window, const RECT& area);
// Whether a shown control's client area holds letters: more pixels darker
// than mid-grey (its text, on the light background of an edit or a label)
// than a caret, one pixel wide and as tall as the area, could make.
bool ShowsText(HWND control);

// Whether a shown window's pixels in the area hold the text as the font draws
// Whether a font has a glyph of its own for every character of a text.
bool FontHasEvery(HFONT font, const std::string& text);
// it (drawn_text::Holds): its letters, not another face's boxes or bars.
bool ShowsTextIn(HWND window, const RECT& area, HFONT font, const std::string& text);

// A DPI change as Windows reports it to a form, with the window rectangle it
// suggests: the client area scaled, in the frame the window has. Returns that
// rectangle.
RECT ChangeDpi(vcl::TForm& form, int dpi);

// Checks a form's frame (a dialog border: a close button, no minimise or
// maximise button, fixed size), its client area and each control's window
// class, parent, position and size in the parent's client area, and caption.
// The lengths are given at 96 pixels per inch; at another DPI each is
// expected scaled to it, give or take a pixel.
void ExpectLaidOut(const vcl::TForm& form, int clientWidth, int clientHeight,
                   const std::vector<ControlLayout>& controls, int dpi = 96);

}  // namespace testing_support
