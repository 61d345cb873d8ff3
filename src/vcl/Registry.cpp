#include "Registry.h"

#include "SysUtils.h"

namespace vcl {

TRegistry::~TRegistry() { CloseKey(); }

bool TRegistry::OpenKey(const std::string& key) {
    CloseKey();
    HKEY opened = nullptr;
    if (platform::services().RegCreateKeyExW(root_, platform::Wide(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                             KEY_ALL_ACCESS, nullptr, &opened, nullptr) != ERROR_SUCCESS)
        return false;
    current_ = opened;
    return true;
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
    const platform::WideText data = platform::Wide(value);
    if (!current_ ||
        platform::services().RegSetValueExW(current_, platform::Wide(name).c_str(), 0, REG_SZ,
                                            reinterpret_cast<const BYTE*>(data.c_str()),
                                            static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS)
        throw Exception(Format("Failed to set data for '%s'", name.c_str()));
}

void TRegistry::CloseKey() {
    if (!current_) return;
    platform::services().RegCloseKey(current_);
    current_ = nullptr;
}

}  // namespace vcl
