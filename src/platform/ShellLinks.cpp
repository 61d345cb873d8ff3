/*
 * Reads where a shell link leads and tells whether that is a given program. LinkTargets gathers up
 * to two paths from the link through COM, and LinkStartsProgram accepts the first that matches.
 * COM must already be initialized on the calling thread. A link that cannot be read gives no
 * targets and so counts as not starting the program.
 */
#include "ShellLinks.h"

#include <memory>

#include "Folders.h"
#include "Platform.h"
#include "RunningPrograms.h"

namespace platform {

namespace {

// The shell allocates item lists with COM's task allocator, so they must go back to it.
struct ItemListDeleter {
    void operator()(ITEMIDLIST* items) const { CoTaskMemFree(items); }
};
using ItemList = std::unique_ptr<ITEMIDLIST, ItemListDeleter>;

struct ComReleaser {
    void operator()(IUnknown* object) const { object->Release(); }
};
template <class Interface>
using ComRef = std::unique_ptr<Interface, ComReleaser>;

// Where a path's file name begins: after its last separator.
std::size_t NameStart(const WideText& path) {
    // For "C:\App\a.exe" this gives 7; with no separator it stays 0 and the whole path is the
    // name.
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size(); ++i)
        if (path.c_str()[i] == L'\\' || path.c_str()[i] == L'/') start = i + 1;
    return start;
}

// The folder of a file's path: everything before its last separator.
WideText FolderOf(const WideText& file) {
    const std::size_t start = NameStart(file);
    // The test for 0 keeps start - 1 from wrapping round when there is no separator; the folder is
    // then empty.
    std::vector<wchar_t> folder(file.c_str(), file.c_str() + (start ? start - 1 : 0));
    folder.push_back(L'\0');
    return WideText(std::move(folder));
}

bool SameFileName(const WideText& a, const WideText& b) {
    return CompareStringOrdinal(a.c_str() + NameStart(a), -1, b.c_str() + NameStart(b), -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

std::vector<WideText> LinkTargets(const wchar_t* link) {
    void* object = nullptr;
    if (FAILED(services().CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, &object)))
        return {};
    // Owned before object is used again for the second interface, which carries a reference of its
    // own.
    const ComRef<IShellLinkW> shellLink(static_cast<IShellLinkW*>(object));
    if (FAILED(shellLink->QueryInterface(IID_IPersistFile, &object))) return {};
    const ComRef<IPersistFile> file(static_cast<IPersistFile*>(object));
    if (FAILED(file->Load(link, STGM_READ))) return {};
    std::vector<WideText> targets;
    wchar_t target[MAX_PATH] = {};
    // GetPath reports a link without a path as S_FALSE, which SUCCEEDED would let through.
    if (shellLink->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH) == S_OK) targets.emplace_back(target);
    ITEMIDLIST* found = nullptr;
    if (FAILED(shellLink->GetIDList(&found)) || !found) return targets;
    const ItemList items(found);
    if (services().SHGetPathFromIDListW(items.get(), target)) targets.emplace_back(target);
    return targets;
}

bool LinkStartsProgram(const wchar_t* link, const wchar_t* program) {
    if (*program == L'\0') return false;
    const WideText wanted(program);
    for (const WideText& target : LinkTargets(link)) {
        if (IsSameFile(target.c_str(), program)) return true;
        // IsSameFile compares the paths' text only; this second test leaves the folders to
        // SameFolder and compares just the file names.
        if (SameFileName(target, wanted) && SameFolder(FolderOf(target).c_str(), FolderOf(wanted).c_str()))
            return true;
    }
    return false;
}

}  // namespace platform
