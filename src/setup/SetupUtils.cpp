#include "SetupUtils.h"

#include <sddl.h>

#include <algorithm>

#include "platform/CheckedFiles.h"
#include "platform/ShellLinks.h"
#include "platform/Platform.h"
#include "vcl/ComObj.h"
#include "vcl/SysUtils.h"

using namespace vcl;

namespace {

// How long a shortcut that another program reads for a moment is tried again
// when it is deleted.
constexpr DWORD LinkPatience = 500;

// The permissions of the system's program folders, for every folder that the
// install makes: full control for SYSTEM and the Administrators,
// reading and running for the Users, inherited by every file and folder
// inside, none inherited from the parent (whose permissions, under a drive's
// root, let every user change what is inside).
constexpr wchar_t ProgramFolderSddl[] = L"D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

// A security descriptor made from its text, freed when the owner goes; null
// when the text was refused.
class TSecurityDescriptor {
public:
    explicit TSecurityDescriptor(const wchar_t* sddl) {
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor_, nullptr))
            descriptor_ = nullptr;
    }
    ~TSecurityDescriptor() { LocalFree(descriptor_); }
    TSecurityDescriptor(const TSecurityDescriptor&) = delete;
    TSecurityDescriptor& operator=(const TSecurityDescriptor&) = delete;
    PSECURITY_DESCRIPTOR Get() const { return descriptor_; }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

// Creates the folder with the program folders' permissions from the start, so
// that no other user can reach it in between.
void CreateProgramFolder(const std::string& path) {
    const TSecurityDescriptor programFolder(ProgramFolderSddl);
    SECURITY_ATTRIBUTES security = {sizeof security, programFolder.Get(), FALSE};
    if (!programFolder.Get() || !platform::services().CreateDirectoryW(platform::Wide(path).c_str(), &security))
        throw Exception("Invalid directory");
}

// How the user knows the special folders that the shortcuts go into.
std::string SpecialFolderName(int folderId) {
    switch (folderId) {
    case CSIDL_STARTUP: return "Startup folder";
    case CSIDL_STARTMENU: return "Start Menu folder";
    case CSIDL_DESKTOP: return "Desktop folder";
    default: return Format("special folder %d", folderId);
    }
}

// The file-system path of a shell special folder. A folder that the shell
// cannot find, or one that is not a file-system folder, raises an error rather
// than leading the link somewhere else; the system's text for a failed lookup
// ("Call failed") would not tell the user which folder is missing.
std::string SpecialFolderPath(int folderId) {
    TCoTaskMemPtr<ITEMIDLIST> items;
    const HRESULT found = platform::services().SHGetSpecialFolderLocation(nullptr, folderId, items.Out());
    if (FAILED(found))
        throw EOleSysError("Cannot find the " + SpecialFolderName(folderId), static_cast<std::uint32_t>(found));
    wchar_t path[MAX_PATH] = {};
    if (!platform::services().SHGetPathFromIDListW(items.Get(), path))
        throw Exception("The " + SpecialFolderName(folderId) + " is not a file-system folder");
    return platform::Utf8(path, static_cast<size_t>(std::find(path, path + MAX_PATH, L'\0') - path));
}

std::string SpecialFolderLinkFile(const std::string& name, int folderId) {
    return SpecialFolderPath(folderId) + "\\" + name + ".lnk";
}

}  // namespace

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

std::unique_ptr<TStringList> SplitPath(const std::string& path) {
    std::string lines;
    lines.reserve(path.size() * 2);
    for (char c : path) {
        if (IsPathSeparator(c))
            lines += "\r\n";
        else
            lines += c;
    }
    auto list = std::make_unique<TStringList>();
    list->SetText(lines);
    return list;
}

std::string GetExistingDir(const std::string& path) {
    auto components = SplitPath(path);
    std::string result = (*components)[0];
    for (int i = 1; i < components->Count(); ++i) {
        std::string candidate = result + "\\" + (*components)[i];
        if (!DirectoryExists(candidate)) break;
        result = candidate;
    }
    return result;
}

std::string CreateDirPath(const std::string& path) {
    auto components = SplitPath(path);
    std::string current = (*components)[0], uppermost;
    for (int i = 1; i < components->Count(); ++i) {
        current += "\\" + (*components)[i];
        if (DirectoryExists(current)) continue;
        CreateProgramFolder(current);
        if (uppermost.empty()) uppermost = current;
    }
    return uppermost;
}

bool IsFullPath(const std::string& path) {
    if (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) return true;
    const bool drive = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return drive && path[1] == ':' && IsPathSeparator(path[2]);
}

bool DirectoryExists(const std::string& path) {
    DWORD attributes = platform::services().GetFileAttributesW(platform::Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::string& path) {
    DWORD attributes = platform::services().GetFileAttributesW(platform::Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FitsMaxPath(const std::string& path) {
    const platform::WideText units = platform::Wide(path);
    const DWORD resolved = GetFullPathNameW(units.c_str(), 0, nullptr, nullptr);
    return units.size() < MAX_PATH && resolved != 0 && resolved <= MAX_PATH;
}

std::string GetWindowsDir() {
    wchar_t buffer[MAX_PATH] = {};
    UINT length = platform::services().GetWindowsDirectoryW(buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return std::string();
    return platform::Utf8(buffer, static_cast<size_t>(std::find(buffer, buffer + MAX_PATH, L'\0') - buffer));
}

const TShortcutFolder ShortcutFolders[3] = {
    {CSIDL_STARTUP, true},
    {CSIDL_STARTMENU, false},
    {CSIDL_DESKTOP, false},
};

void CreateLink(const std::string& Target, const std::string& LinkFile, const std::string& Description,
                bool Minimized) {
    TComPtr<IUnknown> object;
    OleCheck(platform::services().CoCreateInstance(CLSID_ShellLink, nullptr,
                                                   CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown,
                                                   object.Out()));
    TComPtr<IShellLinkW> link;
    IntfCast(object, IID_IShellLinkW, link);
    link->SetPath(platform::Wide(Target).c_str());
    link->SetDescription(platform::Wide(Description).c_str());
    if (Minimized) link->SetShowCmd(SW_SHOWMINNOACTIVE);
    TComPtr<IPersistFile> file;
    OleCheck(link->QueryInterface(IID_IPersistFile, file.Out()));
    OleCheck(file->Save(platform::Wide(LinkFile).c_str(), TRUE));
}

void CreateSpecialFolderLink(const std::string& Target, const std::string& Name, int FolderId,
                             bool Minimized) {
    CreateLink(Target, SpecialFolderLinkFile(Name, FolderId), Name, Minimized);
}

bool SpecialFolderLinkStarts(const std::string& Name, int FolderId, const std::string& Program) {
    try {
        return platform::LinkStartsProgram(platform::Wide(SpecialFolderLinkFile(Name, FolderId)).c_str(),
                                           platform::Wide(Program).c_str());
    } catch (const Exception&) {
        return false;
    }
}

std::string DeleteSpecialFolderLink(const std::string& Name, int FolderId, const std::vector<std::string>& Programs) {
    std::string linkFile;
    try {
        linkFile = SpecialFolderLinkFile(Name, FolderId);
    } catch (const Exception&) {
        return std::string();
    }
    const platform::WideText path = platform::Wide(linkFile);
    if (std::none_of(Programs.begin(), Programs.end(), [&path](const std::string& program) {
            return platform::LinkStartsProgram(path.c_str(), platform::Wide(program).c_str());
        }))
        return std::string();
    // Another program may read a link for a moment (the shell for its icon, a
    // scanner): it is tried again for a while.
    platform::Patience patience(LinkPatience);
    const bool deleted = patience.Retry([&path] {
        if (platform::services().DeleteFileW(path.c_str())) return true;
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    });
    return deleted ? std::string() : linkFile;
}
