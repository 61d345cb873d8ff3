#include "Classes.h"

#include "SysUtils.h"
#include "platform/Platform.h"

namespace vcl {

TResourceBytes LoadOwnResource(const char* name) {
    const platform::Services& os = platform::services();
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC info = os.FindResourceA(module, name, MAKEINTRESOURCEA(10));
    HGLOBAL loaded = info ? os.LoadResource(module, info) : nullptr;
    const void* data = loaded ? os.LockResource(loaded) : nullptr;
    if (!data) throw EResNotFound(Format("Resource %s not found", name));
    return {static_cast<const unsigned char*>(data), os.SizeofResource(module, info)};
}

const std::string& TStringList::operator[](int index) const {
    if (index < 0 || index >= Count())
        throw EStringListError(Format("List index out of bounds (%d)", index));
    return items_[static_cast<size_t>(index)];
}

void TStringList::SetText(const std::string& text) {
    items_.clear();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        items_.push_back(text.substr(pos, end - pos));
        pos = end;
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;
    }
}

}  // namespace vcl
