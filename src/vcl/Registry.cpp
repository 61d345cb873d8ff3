/*
 * Keeps at most one registry key open beneath a root key, and reads, lists, writes and deletes
 * through it. Both ways of opening first close the current key, so a failed open leaves none.
 * Value reads, writes and deletions and the name lists work on that open key, while DeleteKey
 * takes a path from the root and ignores it. Most failures come back as false, no value or an
 * empty list; only the writes throw.
 */
#include "Registry.h"

#include "SysUtils.h"

namespace vcl {

TRegistry::~TRegistry() { CloseKey(); }

bool TRegistry::OpenKey(const std::string& key) {
    CloseKey();
    // The handle goes into a local first, so current_ changes only once the call has succeeded.
    HKEY opened = nullptr;
    if (platform::services().RegCreateKeyExW(root_, platform::Wide(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                             KEY_ALL_ACCESS, nullptr, &opened, nullptr) != ERROR_SUCCESS)
        return false;
    current_ = opened;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
    CloseKey();
    HKEY opened = nullptr;
    if (platform::services().RegOpenKeyExW(root_, platform::Wide(key).c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    current_ = opened;
    return true;
}

std::optional<std::string> TRegistry::ReadString(const std::string& name) const {
    if (!current_) return std::nullopt;
    const platform::WideText valueName = platform::Wide(name);
    DWORD type = 0, size = 0;
    // This first query passes no buffer: it only learns the type and the size in bytes, so that
    // another type is turned away before anything is allocated.
    if (platform::services().RegQueryValueExW(current_, valueName.c_str(), nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return std::nullopt;
    // One unit more than the data, zero: a text stored without its NUL ends too.
    std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
    // size still holds the byte count from the first query, which leaves out the spare unit, so
    // the final zero is never overwritten. A value that has grown in between does not fit and
    // gives no text; the type is checked again because it may have changed too.
    if (platform::services().RegQueryValueExW(current_, valueName.c_str(), nullptr, &type,
                                              reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return std::nullopt;
    return platform::Utf8(text.data());
}

namespace {

// The names of a key's subkeys, or of its values.
std::vector<std::string> ListNames(HKEY key, bool subkeys) {
    std::vector<std::string> names;
    DWORD keys = 0, longestKey = 0, values = 0, longestValue = 0;
    if (!key || RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &keys, &longestKey, nullptr, &values, &longestValue,
                                 nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return names;
    // The longest lengths are reported in characters without the terminating NUL, which the
    // enumeration needs room for: a longest name of 8 takes a buffer of 9.
    std::vector<wchar_t> name((subkeys ? longestKey : longestValue) + 1);
    for (DWORD i = 0; i < (subkeys ? keys : values); ++i) {
        // The call takes the buffer's capacity here and replaces it with the name's length, so it
        // must be set again for every name.
        DWORD length = static_cast<DWORD>(name.size());
        const LSTATUS result = subkeys
                                   ? RegEnumKeyExW(key, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr)
                                   : RegEnumValueW(key, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        // A name that cannot be fetched, for instance because it was removed or lengthened after
        // the counts were taken, is left out and the listing goes on.
        if (result == ERROR_SUCCESS)
            names.push_back(platform::Utf8(name.data(), length));
    }
    return names;
}

}  // namespace

std::vector<std::string> TRegistry::GetValueNames() const { return ListNames(current_, false); }

std::vector<std::string> TRegistry::GetKeyNames() const { return ListNames(current_, true); }

bool TRegistry::DeleteKey(const std::string& key) {
    const LSTATUS result = platform::services().RegDeleteKeyW(root_, platform::Wide(key).c_str());
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

bool TRegistry::DeleteValue(const std::string& name) {
    return current_ && platform::services().RegDeleteValueW(current_, platform::Wide(name).c_str()) == ERROR_SUCCESS;
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
    const platform::WideText data = platform::Wide(value);
    // The size is in bytes and includes the NUL, as REG_SZ data should: "ab" is stored as (2 + 1)
    // * 2 = 6 bytes.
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
    // Clearing the handle makes a second close, such as the destructor's after an explicit one, do
    // nothing.
    current_ = nullptr;
}

}  // namespace vcl
