#include "Registry.h"

#include "SysUtils.h"

namespace vcl {

TRegistry::~TRegistry() { CloseKey(); }

bool TRegistry::OpenKey(const std::string& key) {
    CloseKey();
    HKEY opened = nullptr;
    if (platform::services().RegCreateKeyExA(root_, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                             KEY_ALL_ACCESS, nullptr, &opened, nullptr) != ERROR_SUCCESS)
        return false;
    current_ = opened;
    return true;
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
    if (!current_ ||
        platform::services().RegSetValueExA(current_, name.c_str(), 0, REG_SZ,
                                            reinterpret_cast<const BYTE*>(value.c_str()),
                                            static_cast<DWORD>(value.size() + 1)) != ERROR_SUCCESS)
        throw Exception(Format("Failed to set data for '%s'", name.c_str()));
}

void TRegistry::CloseKey() {
    if (!current_) return;
    platform::services().RegCloseKey(current_);
    current_ = nullptr;
}

}  // namespace vcl
