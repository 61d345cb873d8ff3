// The registry object: one open key at a time beneath a root key.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Platform.h"

namespace vcl {

class TRegistry {
public:
    TRegistry() = default;
    // Closes a key that is still open.
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    void SetRootKey(HKEY root) { root_ = root; }
    // Opens a key beneath the root with full access, creating it (non-volatile)
    // when missing; any key open before is closed first. False when the key
    // can be neither opened nor created: then no key is open.
    bool OpenKey(const std::string& key);
    // Writes a REG_SZ value into the open key; "Failed to set data for '%s'"
    // when that fails or no key is open.
    void WriteString(const std::string& name, const std::string& value);
    // Writes a REG_DWORD value into the open key; the same error.
    void WriteInteger(const std::string& name, std::uint32_t value);
    void CloseKey();
    bool HasOpenKey() const { return current_ != nullptr; }

private:
    void WriteValue(const std::string& name, DWORD type, const void* data, std::size_t size);

    HKEY root_ = HKEY_CURRENT_USER;
    HKEY current_ = nullptr;
};

}  // namespace vcl
