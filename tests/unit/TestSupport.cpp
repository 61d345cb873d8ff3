#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <typeinfo>
#include <utility>

#include "platform/Handles.h"
#include "vcl/Application.h"
#include "vcl/SysUtils.h"

namespace testing_support {

namespace {

std::vector<MessageBoxCall>& RecordedCalls() {
    static std::vector<MessageBoxCall> calls;
    return calls;
}

int WINAPI RecordMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT flags) {
    RecordedCalls().push_back({owner, text ? text : "", caption ? caption : "", flags});
    return IDOK;
}

}  // namespace

TempDir::TempDir() {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    static int counter = 0;
    for (;;) {
        path_ = std::string(base) + "setuptest_" + std::to_string(GetCurrentProcessId()) + "_" +
                std::to_string(++counter);
        if (CreateDirectoryA(path_.c_str(), nullptr)) return;
        if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot create " + path_);
    }
}

TempDir::~TempDir() { RemoveTree(path_); }

CurrentDirectoryGuard::CurrentDirectoryGuard() : saved_(CurrentDirectory()) {}
CurrentDirectoryGuard::~CurrentDirectoryGuard() { SetCurrentDirectoryA(saved_.c_str()); }

std::string CurrentDirectory() {
    char path[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, path);
    return path;
}

std::string MissingDrive() {
    DWORD drives = GetLogicalDrives();
    for (char letter = 'Q'; letter <= 'Y'; ++letter)
        if (!(drives & (1u << (letter - 'A')))) return std::string(1, letter) + ":";
    throw std::runtime_error("every drive letter is taken");
}

bool DirExists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void RemoveTree(const std::string& path) {
    {
        platform::FindHandle search((path + "\\*").c_str());
        for (bool more = search.Found(); more; more = search.Next()) {
            std::string name = search.Entry().cFileName;
            if (name == "." || name == "..") continue;
            std::string child = path + "\\" + name;
            if (search.Entry().dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(child);
            } else {
                SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(child.c_str());
            }
        }
    }
    RemoveDirectoryA(path.c_str());
}

std::string ShellFolder(int folderId) {
    char path[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, folderId, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

std::string RegistryValue(HKEY root, const std::string& key, const char* name) {
    char data[1024] = {};
    DWORD size = sizeof data, type = 0;
    if (RegGetValueA(root, key.c_str(), name, RRF_RT_ANY, &type, data, &size) != ERROR_SUCCESS) return "<missing>";
    return type == REG_SZ ? std::string(data) : "<not REG_SZ>";
}

namespace {

std::string KindOf(const vcl::Exception& error) {
    static const std::pair<const std::type_info*, const char*> kinds[] = {
        {&typeid(vcl::Exception), "Exception"},
        {&typeid(vcl::EResNotFound), "EResNotFound"},
        {&typeid(vcl::EReadError), "EReadError"},
        {&typeid(vcl::EWriteError), "EWriteError"},
        {&typeid(vcl::EFCreateError), "EFCreateError"},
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
    if (raised.code) out << " code " << std::hex << std::uppercase << raised.code << std::dec;
    return out;
}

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

MessageBoxRecorder::MessageBoxRecorder()
    : override_(&platform::Services::MessageBoxA, RecordMessageBox) {
    RecordedCalls().clear();
}

MessageBoxRecorder::~MessageBoxRecorder() { RecordedCalls().clear(); }

const std::vector<MessageBoxCall>& MessageBoxRecorder::Calls() const { return RecordedCalls(); }

void MessageBoxRecorder::Clear() { RecordedCalls().clear(); }

void PostKeyToFocus(WPARAM key) {
    HWND focus = GetFocus();
    PostMessageA(focus, WM_KEYDOWN, key, 1);
    PostMessageA(focus, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
}

void PressKey(WPARAM key) {
    PostKeyToFocus(key);
    vcl::Application->ProcessMessages();
}

void PressAlt(char letter) {
    PostMessageA(GetFocus(), WM_SYSCHAR, static_cast<WPARAM>(letter), 1 << 29);
    vcl::Application->ProcessMessages();
}

void ExpectLaidOut(const vcl::TForm& form, int clientWidth, int clientHeight,
                   const std::vector<ControlLayout>& controls) {
    RECT client;
    GetClientRect(form.Handle(), &client);
    EXPECT_EQ(client.right, clientWidth);
    EXPECT_EQ(client.bottom, clientHeight);
    const LONG style = GetWindowLongA(form.Handle(), GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
    for (const ControlLayout& c : controls) {
        SCOPED_TRACE(c.control->Name());
        const HWND parent = c.parent ? c.parent->Handle() : form.Handle();
        EXPECT_EQ(GetParent(c.control->Handle()), parent);
        char windowClass[32] = {};
        GetClassNameA(c.control->Handle(), windowClass, sizeof windowClass);
        EXPECT_STRCASEEQ(windowClass, c.windowClass);
        RECT box;
        GetWindowRect(c.control->Handle(), &box);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&box), 2);
        EXPECT_EQ(box.left, c.left);
        EXPECT_EQ(box.top, c.top);
        EXPECT_EQ(box.right - box.left, c.width);
        EXPECT_EQ(box.bottom - box.top, c.height);
        EXPECT_EQ(c.control->Caption(), c.caption);
    }
}

}  // namespace testing_support
