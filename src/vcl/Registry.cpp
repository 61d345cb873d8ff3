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
    WriteValue(name, REG_SZ, data.c_str(), (data.size() + 1) * sizeof(wchar_t));
}

void TRegistry::WriteInteger(const std::string& name, std::uint32_t value) {
    const DWORD data = value;
    WriteValue(name, REG_DWORD, &data, sizeof data);
}

void TRegistry::WriteValue(const std::string& name, DWORD type, const void* data, std::size_t size) {
    if (!current_ || platform::services().RegSetValueExW(current_, platform::Wide(name).c_str(), 0, type,
                                                         static_cast<const BYTE*>(data),
                                                         static_cast<DWORD>(size)) != ERROR_SUCCESS)
        throw Exception(Format("Failed to set data for '%s'", name.c_str()));
}

void TRegistry::CloseKey() {
    if (!current_) return;
    platform::services().RegCloseKey(current_);
    current_ = nullptr;
}

}  // namespace vcl
