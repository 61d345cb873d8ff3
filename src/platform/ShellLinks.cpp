#include "ShellLinks.h"

#include <memory>

#include "Folders.h"
#include "Platform.h"
#include "RunningPrograms.h"

namespace platform {

namespace {

struct ItemListDeleter {
    void operator()(ITEMIDLIST* items) const { CoTaskMemFree(items); }
};
using ItemList = std::unique_ptr<ITEMIDLIST, ItemListDeleter>;

struct ComReleaser {
    void operator()(IUnknown* object) const { object->Release(); }
};
template <class Interface>
using ComRef = std::unique_ptr<Interface, ComReleaser>;

// The folder of a file's path: everything before its last separator.
WideText FolderOf(const WideText& file) {
    const wchar_t* path = file.c_str();
    std::size_t end = 0;
    for (std::size_t i = 0; path[i]; ++i)
        if (path[i] == L'\\' || path[i] == L'/') end = i;
    std::vector<wchar_t> folder(path, path + end);
    folder.push_back(L'\0');
    return WideText(std::move(folder));
}

}  // namespace

std::vector<WideText> LinkTargets(const wchar_t* link) {
    void* object = nullptr;
    if (FAILED(services().CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, &object)))
        return {};
    const ComRef<IShellLinkW> shellLink(static_cast<IShellLinkW*>(object));
    if (FAILED(shellLink->QueryInterface(IID_IPersistFile, &object))) return {};
    const ComRef<IPersistFile> file(static_cast<IPersistFile*>(object));
    if (FAILED(file->Load(link, STGM_READ))) return {};
    std::vector<WideText> targets;
    wchar_t target[MAX_PATH] = {};
    if (shellLink->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH) == S_OK) targets.emplace_back(target);
    ITEMIDLIST* found = nullptr;
    if (FAILED(shellLink->GetIDList(&found)) || !found) return targets;
    const ItemList items(found);
    if (services().SHGetPathFromIDListW(items.get(), target)) targets.emplace_back(target);
    return targets;
}

bool LinkStartsFrom(const wchar_t* link, const wchar_t* folder) {
    for (const WideText& target : LinkTargets(link)) {
        const WideText targetFolder = FolderOf(target);
        if (SameFolder(targetFolder.c_str(), folder) || IsSameFile(targetFolder.c_str(), folder)) return true;
    }
    return false;
}

}  // namespace platform
