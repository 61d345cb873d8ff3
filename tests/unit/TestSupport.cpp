/*
 * Does the work behind the unit tests' helpers: it makes and clears scratch files, reads back
 * registry values and shell links, turns raised errors into comparable values and inspects windows
 * as painted. The three recorders share one pattern: an override puts a plain function in place of
 * a system call, that function writes to a list with static storage, and the recorder object
 * resets the list and hands it out. The lists and the flags beside them belong to the process, not
 * to the object, so two recorders of one kind must not live at once. The keyboard helpers need a
 * focused window on the calling thread.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <typeinfo>
#include <utility>

#include "DrawnText.h"
#include "setup/Storage.h"
#include "platform/Handles.h"
#include "vcl/Application.h"
#include "vcl/ComObj.h"
#include "vcl/SysUtils.h"

namespace testing_support {

namespace {

// The replacement for MessageBoxW is a plain function that gets no recorder object, so it reaches
// its list through this function.
std::vector<MessageBoxCall>& RecordedCalls() {
    static std::vector<MessageBoxCall> calls;
    return calls;
}

int questionAnswer = IDYES;

int WINAPI RecordMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT flags) {
    RecordedCalls().push_back({owner, platform::Utf8(text), platform::Utf8(caption), flags});
    // The mask keeps only the button set, so icon bits do not matter: MB_YESNO | MB_ICONQUESTION
    // is 0x24 and masks to 4, MB_YESNO. Any other button set is answered with IDOK.
    return (flags & MB_TYPEMASK) == MB_YESNO ? questionAnswer : IDOK;
}

platform::WideText Wide(const std::string& text) { return platform::Wide(text); }

}  // namespace

TempDir::TempDir() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    static int counter = 0;
    for (;;) {
        // The process id keeps test programs that run side by side apart, the counter the folders
        // within one program. GetTempPathW ends its path with a backslash, so the name follows
        // directly.
        path_ = platform::Utf8(base) + "setuptest_" + std::to_string(GetCurrentProcessId()) + "_" +
                std::to_string(++counter);
        if (CreateDirectoryW(Wide(path_).c_str(), nullptr)) return;
        // A folder left under the same name makes the loop try the next number. Any other error
        // would come back on each pass, so it ends the loop by throwing.
        if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot create " + path_);
    }
}

TempDir::~TempDir() { RemoveTree(path_); }

CurrentDirectoryGuard::CurrentDirectoryGuard() : saved_(CurrentDirectory()) {}
CurrentDirectoryGuard::~CurrentDirectoryGuard() { SetCurrentDirectoryW(Wide(saved_).c_str()); }

std::string CurrentDirectory() {
    wchar_t path[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, path);
    return platform::Utf8(path);
}

void EnterDirectory(const std::string& path) { SetCurrentDirectoryW(Wide(path).c_str()); }

bool MakeDirectory(const std::string& path) { return CreateDirectoryW(Wide(path).c_str(), nullptr) != FALSE; }

// Bit 0 of the drive mask stands for A, so Q is bit 16. The first clear bit from Q to Y gives the
// result, such as "Q:".
std::string MissingDrive() {
    DWORD drives = GetLogicalDrives();
    for (char letter = 'Q'; letter <= 'Y'; ++letter)
        if (!(drives & (1u << (letter - 'A')))) return std::string(1, letter) + ":";
    throw std::runtime_error("every drive letter is taken");
}

bool DirExists(const std::string& path) {
    DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too. Without the first test a
    // missing path would count as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExists(const std::string& path) {
    DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    // The operands run in order: nothing is written unless the file opened, and a write that stops
    // short counts as a failure. CREATE_ALWAYS has by then emptied any earlier file of that name.
    const bool complete = file != INVALID_HANDLE_VALUE &&
                          WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                          written == bytes.size();
    // The handle is closed before the throw below, so a failed write does not leave the file open.
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (!complete) throw std::runtime_error("cannot write " + path);
}

std::string ReadBytes(const std::string& path) {
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot read " + path);
    std::string bytes(GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    // An empty file is complete without a read. Otherwise the count read must match the size taken
    // above, so a partial result is never returned.
    const bool complete = bytes.empty() || (ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr) &&
                                            read == bytes.size());
    CloseHandle(file);
    if (!complete) throw std::runtime_error("cannot read " + path);
    return bytes;
}

// Empties the folder depth first, since RemoveDirectoryW removes only an empty one. The results of
// the deletions are not checked: what cannot be deleted stays, and the caller is not told. The
// inner block ends the search before the folder itself is removed, because an open search handle
// can keep the folder in use.
void RemoveTree(const std::string& path) {
    {
        platform::FindHandle search(Wide(path + "\\*").c_str());
        for (bool more = search.Found(); more; more = search.Next()) {
            std::string name = platform::Utf8(search.Entry().cFileName);
            // Following these two entries would lead back into this folder and up into its parent.
            if (name == "." || name == "..") continue;
            std::string child = path + "\\" + name;
            if (search.Entry().dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(child);
            } else {
                // DeleteFileW refuses a file marked read-only, so the attributes are reset first.
                SetFileAttributesW(Wide(child).c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(Wide(child).c_str());
            }
        }
    }
    RemoveDirectoryW(Wide(path).c_str());
}

// Adds folders until the path has exactly the wanted length; base should be at least two units
// shorter, for a backslash and one character. A base already that long comes back unchanged. From
// 10 units to 100, the first pass adds a backslash and 80 characters (91 units), the second a
// backslash and 8.
std::string PathOfLength(const std::string& base, std::size_t units) {
    std::string path = base;
    for (std::size_t length = platform::Wide(base).size(); length < units;) {
        const std::size_t left = units - length;
        // At most 80 characters make 240 bytes in UTF-8. A remainder of 82 shows why 3 is taken
        // off: a name of 80 would leave one unit, room for a backslash but no name, so 79 is used
        // and the next folder gets one character.
        const std::size_t name = left <= 81 ? left - 1 : std::min<std::size_t>(80, left - 3);
        path += "\\";
        for (std::size_t i = 0; i < name; ++i) path += "山";
        length += name + 1;
    }
    return path;
}

std::string ShellFolder(int folderId) {
    wchar_t path[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, folderId, nullptr, SHGFP_TYPE_CURRENT, path);
    return platform::Utf8(path);
}

// The link's item list is read, not its path: Wine's link object gives the
// path from the link information, which it writes in the system's code page.
std::string LinkTarget(const std::string& linkFile) {
    vcl::TComPtr<IShellLinkW> link;
    vcl::TComPtr<IPersistFile> file;
    vcl::TCoTaskMemPtr<ITEMIDLIST> items;
    wchar_t target[MAX_PATH] = {};
    // The chain stops at the first failure, so each call can rely on the ones before it. COM must
    // already be initialised on this thread, or the first call fails and the result is empty. The
    // file is loaded through the link's own IPersistFile, which fills the object that GetIDList
    // then reads.
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.Out())) ||
        FAILED(link->QueryInterface(IID_IPersistFile, file.Out())) ||
        FAILED(file->Load(Wide(linkFile).c_str(), STGM_READ)) || FAILED(link->GetIDList(items.Out())) ||
        !SHGetPathFromIDListW(items.Get(), target))
        return std::string();
    return platform::Utf8(target);
}

std::string RegistryValue(HKEY root, const std::string& key, const char* name) {
    wchar_t data[1024] = {};
    // The size is in bytes, as RegGetValueW expects, not in characters.
    DWORD size = sizeof data, type = 0;
    if (RegGetValueW(root, Wide(key).c_str(), Wide(name).c_str(), RRF_RT_ANY, &type, data, &size) != ERROR_SUCCESS)
        return "<missing>";
    if (type == REG_DWORD) {
        DWORD number;
        // The number's bytes lie in a buffer of wide characters; copying them avoids reading that
        // buffer through a pointer of another type.
        std::memcpy(&number, data, sizeof number);
        return "dword:" + std::to_string(number);
    }
    return type == REG_SZ ? platform::Utf8(data) : "<neither REG_SZ nor REG_DWORD>";
}

std::vector<std::string> RegistryValueNames(HKEY root, const std::string& key) {
    std::vector<std::string> names;
    HKEY opened;
    if (RegOpenKeyExW(root, Wide(key).c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return names;
    // A value's name has at most 16,383 characters, so this holds the longest with its terminating
    // null.
    wchar_t name[16384];
    for (DWORD i = 0;; ++i) {
        // The call replaces the length with that of the name it found, so the full capacity must
        // be set again on each pass.
        DWORD length = sizeof name / sizeof name[0];
        if (RegEnumValueW(opened, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        CharUpperBuffW(name, length);
        names.push_back(platform::Utf8(name, length));
    }
    RegCloseKey(opened);
    // The registry promises no order for the names it lists; sorting lets a test compare the whole
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// Matches the error's exact type, not its bases, so a class derived from a listed one is not
// reported under the base's name. A type outside the table gets the name the compiler gives it; a
// new kind needs a row here to show its plain name.
std::string KindOf(const vcl::Exception& error) {
    static const std::pair<const std::type_info*, const char*> kinds[] = {
        {&typeid(vcl::Exception), "Exception"},
        {&typeid(vcl::EResNotFound), "EResNotFound"},
        {&typeid(vcl::EReadError), "EReadError"},
        {&typeid(vcl::EWriteError), "EWriteError"},
        {&typeid(vcl::EFCreateError), "EFCreateError"},
        {&typeid(EFileInUse), "EFileInUse"},
        {&typeid(vcl::ECompressionError), "ECompressionError"},
        {&typeid(vcl::EDecompressionError), "EDecompressionError"},
        {&typeid(vcl::EIntfCastError), "EIntfCastError"},
        {&typeid(vcl::EStringListError), "EStringListError"},
        {&typeid(vcl::EFormError), "EFormError"},
        {&typeid(vcl::EOleSysError), "EOleSysError"},
        {&typeid(vcl::EInOutError), "EInOutError"},
    };
    for (const auto& [type, name] : kinds)
        if (typeid(error) == *type) return name;
    return typeid(error).name();
}

}  // namespace

bool operator==(const Raised& a, const Raised& b) {
    return a.kind == b.kind && a.message == b.message && a.code == b.code;
}

std::ostream& operator<<(std::ostream& out, const Raised& raised) {
    out << raised.kind << " \"" << raised.message << "\"";
    // A code of zero is left out; others are shown in hexadecimal, so 0x80070002 appears as "code
    // 80070002".
    if (raised.code) out << " code " << std::hex << std::uppercase << raised.code << std::dec;
    return out;
}

// The handler for EOSCodeError must come first: it is also a vcl::Exception, and the general
// handler would drop its code. Exceptions of other families pass through to the test. The empty
// braces at the end give the defaults of Raised, whose kind is "nothing".
Raised RaisedBy(const std::function<void()>& action) {
    try {
        action();
    } catch (const vcl::EOSCodeError& error) {
        return {KindOf(error), error.Message(), error.ErrorCode()};
    } catch (const vcl::Exception& error) {
        return {KindOf(error), error.Message()};
    }
    return {};
}

// Starts from an empty list and the answer Yes, so neither calls nor an answer from an earlier
// recorder carry over.
MessageBoxRecorder::MessageBoxRecorder()
    : override_(&platform::Services::MessageBoxW, RecordMessageBox) {
    RecordedCalls().clear();
    questionAnswer = IDYES;
}

MessageBoxRecorder::~MessageBoxRecorder() { RecordedCalls().clear(); }

void MessageBoxRecorder::AnswerQuestionsWith(int answer) { questionAnswer = answer; }

// This is the live list, not a copy: later boxes appear in it, and Clear or the recorder's end
// empties it.
const std::vector<MessageBoxCall>& MessageBoxRecorder::Calls() const { return RecordedCalls(); }

void MessageBoxRecorder::Clear() { RecordedCalls().clear(); }

namespace {

std::vector<std::string>& RecordedStarts() {
    static std::vector<std::string> starts;
    return starts;
}

bool startsFail = false;

// Notes the start before deciding whether it fails, so refused starts are in the list too. With a
// show state of 0, "a.exe /x" is recorded as "a.exe /x show=0". On success only the two handles
// are filled in; they are events that are not signalled, so a caller that waits on one without a
// time limit would not return.
BOOL WINAPI RecordStart(LPCWSTR program, LPWSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                        DWORD, LPVOID, LPCWSTR directory, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION started) {
    std::string start = platform::Utf8(commandLine);
    if (startup->dwFlags & STARTF_USESHOWWINDOW) start += " show=" + std::to_string(startup->wShowWindow);
    if (program || directory) start += " (program or folder given)";
    RecordedStarts().push_back(start);
    if (startsFail) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // Handles the caller may close, as it would a started process's.
    started->hProcess = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    started->hThread = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return TRUE;
}

}  // namespace

ProcessStartRecorder::ProcessStartRecorder() : override_(&platform::Services::CreateProcessW, RecordStart) {
    RecordedStarts().clear();
    startsFail = false;
}

ProcessStartRecorder::~ProcessStartRecorder() {
    RecordedStarts().clear();
    startsFail = false;
}

const std::vector<std::string>& ProcessStartRecorder::Starts() const { return RecordedStarts(); }

// Empties the list only; starts told to fail go on failing until the recorder ends.
void ProcessStartRecorder::Clear() { RecordedStarts().clear(); }

void ProcessStartRecorder::FailStarts() { startsFail = true; }

namespace {

std::vector<std::string>& ScheduledDeletions() {
    static std::vector<std::string> scheduled;
    return scheduled;
}

bool schedulingRefused = false;

// Moves without the restart flag go straight to the system's function. For the others only the
// source path is kept, and a refusal records nothing and reports ERROR_ACCESS_DENIED.
BOOL WINAPI ScheduleMove(LPCWSTR from, LPCWSTR to, DWORD flags) {
    if (!(flags & MOVEFILE_DELAY_UNTIL_REBOOT)) return MoveFileExW(from, to, flags);
    if (schedulingRefused) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    ScheduledDeletions().push_back(platform::Utf8(from));
    return TRUE;
}

}  // namespace

RestartDeletionRecorder::RestartDeletionRecorder() : override_(&platform::Services::MoveFileExW, ScheduleMove) {
    Clear();
}

RestartDeletionRecorder::~RestartDeletionRecorder() { Clear(); }

const std::vector<std::string>& RestartDeletionRecorder::Scheduled() const { return ScheduledDeletions(); }

// Also lifts a refusal set by RefuseScheduling, so a test that wants it to last must ask again
// after clearing.
void RestartDeletionRecorder::Clear() {
    ScheduledDeletions().clear();
    schedulingRefused = false;
}

void RestartDeletionRecorder::RefuseScheduling() { schedulingRefused = true; }

void PostKeyToFocus(WPARAM key) {
    HWND focus = GetFocus();
    PostMessageW(focus, WM_KEYDOWN, key, 1);
    // The low word is a repeat count of 1; the two top bits say that the key was down before and
    // is now being released, as Windows sets them for a key going up.
    PostMessageW(focus, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
}

void PressKey(WPARAM key) {
    PostKeyToFocus(key);
    vcl::Application->ProcessMessages();
}

void PressAlt(char letter) {
    // Bit 29 says that Alt is held down. The character message is posted directly, without key
    // messages for Alt itself.
    PostMessageW(GetFocus(), WM_SYSCHAR, static_cast<WPARAM>(letter), 1 << 29);
    vcl::Application->ProcessMessages();
}

std::vector<COLORREF> ShownPixels(HWND window, const RECT& area) {
    // RDW_UPDATENOW has the window painted before the call returns, so the pixels read below are
    // current.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    platform::WindowDC dc(window);
    std::vector<COLORREF> pixels;
    // The right and bottom edges are excluded. In an area 10 wide, the pixel at column 3 of row 2,
    // counted from its corner, is element 23.
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) pixels.push_back(GetPixel(dc.Get(), x, y));
    return pixels;
}

bool ShowsText(HWND control) {
    RECT client;
    GetClientRect(control, &client);
    int dark = 0;
    for (COLORREF pixel : ShownPixels(control, client))
        if (pixel != CLR_INVALID && GetRValue(pixel) + GetGValue(pixel) + GetBValue(pixel) < 3 * 128) ++dark;
    // The client area starts at 0, so bottom is its height: in a control 20 pixels high, 20 dark
    // pixels could be a caret, and 21 count as text.
    return dark > client.bottom;
}

// Looks up UTF-16 units one by one, so a character outside the basic plane is looked up as its two
// halves. The flag marks a unit without a glyph as 0xFFFF, the value searched for at the end.
bool FontHasEvery(HFONT font, const std::string& text) {
    const platform::WideText units = platform::Wide(text);
    std::vector<WORD> glyphs(units.size());
    platform::WindowDC dc(nullptr);
    platform::SelectedObject selected(dc.Get(), font);
    GetGlyphIndicesW(dc.Get(), units.c_str(), static_cast<int>(units.size()), glyphs.data(),
                     GGI_MARK_NONEXISTING_GLYPHS);
    return std::find(glyphs.begin(), glyphs.end(), 0xFFFF) == glyphs.end();
}

bool ShowsTextIn(HWND window, const RECT& area, HFONT font, const std::string& text) {
    // Paints first, then captures the area and looks in it for the text rendered separately in the
    // same font.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    platform::WindowDC dc(window);
    const platform::WideText units = platform::Wide(text);
    return drawn_text::Holds(drawn_text::Capture(dc.Get(), area),
                             drawn_text::Render(font, std::wstring(units.c_str(), units.size())));
}

RECT ChangeDpi(vcl::TForm& form, int dpi) {
    // The corner at 40, 30 is only a place on the screen. A client width of 400 at 144 dpi gives
    // MulDiv(400, 144, 96) = 600, so the right edge is 640 before the frame is added around it.
    RECT suggested = {40, 30, 40 + MulDiv(form.ClientWidth(), dpi, 96), 30 + MulDiv(form.ClientHeight(), dpi, 96)};
    AdjustWindowRectEx(&suggested, static_cast<DWORD>(GetWindowLongW(form.Handle(), GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(form.Handle(), GWL_EXSTYLE)));
    // Sent, not posted: the form has handled the change when this returns, and the pointer to the
    // local rectangle stays valid meanwhile.
    SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    return suggested;
}

namespace {

// A length at 96 pixels per inch, at the DPI: exact at 96, else within a
// pixel of its scaled value.
void ExpectScaled(long actual, int designed, int dpi, const char* what) {
    // MulDiv rounds to the nearest: 75 at 120 dpi is 93.75, so 94, and the check accepts 93 to 95.
    const int scaled = MulDiv(designed, dpi, 96);
    if (dpi == 96)
        EXPECT_EQ(actual, designed) << what;
    else
        EXPECT_NEAR(actual, scaled, 1) << what << " at " << dpi << " dpi";
}

}  // namespace

void ExpectLaidOut(const vcl::TForm& form, int clientWidth, int clientHeight,
                   const std::vector<ControlLayout>& controls, int dpi) {
    RECT client;
    GetClientRect(form.Handle(), &client);
    ExpectScaled(client.right, clientWidth, dpi, "client width");
    ExpectScaled(client.bottom, clientHeight, dpi, "client height");
    const LONG style = GetWindowLongW(form.Handle(), GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
    for (const ControlLayout& c : controls) {
        // Adds the control's name to any failure below, which would otherwise not tell which row
        // of the list it came from.
        SCOPED_TRACE(c.control->Name());
        const HWND parent = c.parent ? c.parent->Handle() : form.Handle();
        EXPECT_EQ(GetParent(c.control->Handle()), parent);
        wchar_t windowClass[32] = {};
        GetClassNameW(c.control->Handle(), windowClass, 32);
        // Window class names ignore case, so the spelling in the list need not match the system's.
        EXPECT_STRCASEEQ(platform::Utf8(windowClass).c_str(), c.windowClass);
        RECT box;
        GetWindowRect(c.control->Handle(), &box);
        // Treats the rectangle as two points and moves both from screen coordinates into the
        // parent's client area, where the expected positions are given.
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&box), 2);
        ExpectScaled(box.left, c.left, dpi, "left");
        ExpectScaled(box.top, c.top, dpi, "top");
        ExpectScaled(box.right - box.left, c.width, dpi, "width");
        ExpectScaled(box.bottom - box.top, c.height, dpi, "height");
        EXPECT_EQ(c.control->Caption(), c.caption);
    }
}

}  // namespace testing_support
