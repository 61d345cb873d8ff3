// The registry object: one open key at a time beneath a root key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
    // Opens an existing key beneath the root for reading only; any key open
    // before is closed first. False when it is missing or cannot be read:
    // then no key is open. Nothing is created.
    bool OpenKeyReadOnly(const std::string& key);
    // The text of a REG_SZ value of the open key, up to its first NUL; none
    // when no key is open, or the value is missing, of another type, or
    // cannot be read.
    std::optional<std::string> ReadString(const std::string& name) const;
    // The names of the open key's values; none when no key is open.
    std::vector<std::string> GetValueNames() const;
    // The names of the open key's subkeys; none when no key is open.
    std::vector<std::string> GetKeyNames() const;
    // Deletes a key beneath the root that has no subkeys; true also when it
    // is not there.
    bool DeleteKey(const std::string& key);
    // Deletes a value of the open key; false when it cannot.
    bool DeleteValue(const std::string& name);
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
