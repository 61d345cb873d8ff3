// The registry object against Wine's registry, and through the seam where the
// registry refuses.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "vcl/Registry.h"
#include "vcl/SysUtils.h"

using namespace testing_support;
using namespace vcl;

namespace {

const char* const TestKey = "Software\\SetupTests\\Registry";

std::string ReadValue(const char* key, const char* name) { return RegistryValue(HKEY_CURRENT_USER, key, name); }

class RegistryTest : public testing::Test {
protected:
    // Clearing before the test as well removes what an interrupted run left; the result is ignored
    // because the tree may not exist.
    void SetUp() override { RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\SetupTests"); }
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\SetupTests"); }
};

Raised WriteError(TRegistry& registry, const char* name) {
    return RaisedBy([&] { registry.WriteString(name, "value"); });
}

// Keys opened less keys closed through the two counting functions. It outlives a test, so the test
// that uses it sets it to zero first.
int openKeys = 0;

LSTATUS WINAPI CountingCreate(HKEY root, LPCWSTR key, DWORD reserved, LPWSTR cls, DWORD options, REGSAM access,
                              LPSECURITY_ATTRIBUTES security, PHKEY opened, LPDWORD disposition) {
    LSTATUS result = RegCreateKeyExW(root, key, reserved, cls, options, access, security, opened, disposition);
    // A refused creation leaves no key to close, so only successes count.
    if (result == ERROR_SUCCESS) ++openKeys;
    return result;
}

LSTATUS WINAPI CountingClose(HKEY key) {
    --openKeys;
    return RegCloseKey(key);
}

LSTATUS WINAPI RefuseCreate(HKEY, LPCWSTR, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY, LPDWORD) {
    return ERROR_ACCESS_DENIED;
}

LSTATUS WINAPI RefuseSetValue(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD) { return ERROR_ACCESS_DENIED; }

}  // namespace

TEST_F(RegistryTest, CreatesTheKeyAndWritesStringAndIntegerValues) {
    {
        // The object lives in a block of its own, so the values are read back after it has been
        // released.
        TRegistry registry;
        registry.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(registry.OpenKey(TestKey));
        registry.WriteString("Name", "first");
        registry.WriteString("Other", "kept");
        // The second write to the same name must replace the first text and leave "Other" alone.
        registry.WriteString("Name", "C:\\Program Files\\Orvantis 2.0");
        registry.WriteString("Empty", "");
        registry.WriteString("Ünicode", "C:\\Программы\\山田のアプリ");
        // Above 2147483647, the largest signed 32-bit number: treated as signed it would read back
        // as -294967296.
        registry.WriteInteger("Size", 4000000000u);
        registry.WriteInteger("Flag", 1);
        // The name held an integer until now, so the value's type has to change along with its
        // data; otherwise the text would read back with the "dword:" mark.
        registry.WriteString("Flag", "replaced by a string");
    }
    EXPECT_EQ(ReadValue(TestKey, "Name"), "C:\\Program Files\\Orvantis 2.0");
    EXPECT_EQ(ReadValue(TestKey, "Other"), "kept");
    EXPECT_EQ(ReadValue(TestKey, "Empty"), "");
    EXPECT_EQ(ReadValue(TestKey, "Ünicode"), "C:\\Программы\\山田のアプリ") << "names and texts in any script";
    EXPECT_EQ(ReadValue(TestKey, "Size"), "dword:4000000000");
    EXPECT_EQ(ReadValue(TestKey, "Flag"), "replaced by a string");
}

TEST_F(RegistryTest, OpensEachKeyBeneathTheRootAndClosesTheOneBefore) {
    openKeys = 0;
    // Both overrides are set before the registry object is made and outlast it, so the close in
    // its destructor is counted too.
    platform::ScopedOverride<decltype(&::RegCreateKeyExW)> create(&platform::Services::RegCreateKeyExW,
                                                                  CountingCreate);
    platform::ScopedOverride<decltype(&::RegCloseKey)> close(&platform::Services::RegCloseKey, CountingClose);
    {
        TRegistry registry;
        registry.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(registry.OpenKey("Software\\SetupTests\\A"));
        ASSERT_TRUE(registry.OpenKey("Software\\SetupTests\\B"));
        // Two keys were created and the first was closed when the second opened; without that
        // close the count would be 2.
        EXPECT_EQ(openKeys, 1);
        registry.WriteString("Value", "b");
    }
    EXPECT_EQ(openKeys, 0) << "releasing the object closes the key still open";
    EXPECT_EQ(ReadValue("Software\\SetupTests\\B", "Value"), "b");
    // The value would be here if the second path had been taken as relative to the open key A
    // instead of the root.
    EXPECT_EQ(ReadValue("Software\\SetupTests\\A\\Software\\SetupTests\\B", "Value"), "<missing>");
}

TEST_F(RegistryTest, FailsToWriteWhenTheKeyCannotBeOpenedOrTheWriteIsRefused) {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    EXPECT_EQ(WriteError(registry, "InstallDir"), (Raised{"Exception", "Failed to set data for 'InstallDir'"}))
        << "no key open";
    {
        platform::ScopedOverride<decltype(&::RegCreateKeyExW)> refuse(&platform::Services::RegCreateKeyExW,
                                                                      RefuseCreate);
        // A refused open leaves the object without a key, so the write that follows fails just as
        // it did before any open.
        ASSERT_FALSE(registry.OpenKey(TestKey));
        EXPECT_FALSE(registry.HasOpenKey());
        EXPECT_EQ(WriteError(registry, "DisplayName"), (Raised{"Exception", "Failed to set data for 'DisplayName'"}));
    }
    // The refusal ended with its block, and the same object can open the key after all.
    ASSERT_TRUE(registry.OpenKey(TestKey));
    // With a key open, the failure can now come only from writing the value; the message is the
    // same as when no key was open.
    platform::ScopedOverride<decltype(&::RegSetValueExW)> refuse(&platform::Services::RegSetValueExW, RefuseSetValue);
    EXPECT_EQ(WriteError(registry, "UninstallString"),
              (Raised{"Exception", "Failed to set data for 'UninstallString'"}));
    EXPECT_EQ(RaisedBy([&] { registry.WriteInteger("EstimatedSize", 1); }),
              (Raised{"Exception", "Failed to set data for 'EstimatedSize'"}));
}

// What another program stored is read as it stands: a text without its
// terminating NUL, or with a NUL inside (read up to it); anything but a text
// reads as none, as does a value or key that is not there.
TEST_F(RegistryTest, ReadsTextValuesHoweverTheyWereStored) {
    HKEY key;
    // The values are stored with direct registry calls, which allow lengths and types chosen
    // freely for each one.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, platform::Wide(TestKey).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The path has 12 characters, so its NUL is the 13th; "rest" and the literal's own NUL bring
    // the array to 18.
    const wchar_t text[] = L"C:\\Εφαρμογές\0rest";
    const DWORD number = 7;
    RegSetValueExW(key, L"Whole", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), 13 * sizeof(wchar_t));
    // Leaving out the 13th character stores the path with no NUL, so a reader has to go by the
    // stored size and not look for an end.
    RegSetValueExW(key, L"Unterminated", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), 12 * sizeof(wchar_t));
    RegSetValueExW(key, L"Inner NUL", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
    // Zero bytes are stored, not even a NUL; this must still read as an empty text and not as a
    // missing value.
    RegSetValueExW(key, L"Empty", 0, REG_SZ, nullptr, 0);
    RegSetValueExW(key, L"Expandable", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(text), 13 * sizeof(wchar_t));
    RegSetValueExW(key, L"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegCloseKey(key);

    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    // Reading without an open key gives no value, whereas writing without one raises an exception.
    EXPECT_EQ(registry.ReadString("Whole"), std::nullopt) << "no key open";
    EXPECT_FALSE(registry.OpenKeyReadOnly("Software\\SetupTests\\Missing"));
    EXPECT_FALSE(registry.HasOpenKey()) << "nothing is created";
    ASSERT_TRUE(registry.OpenKeyReadOnly(TestKey));
    // The same 12 characters are expected from all three ways of storing them; "rest" must not
    // appear.
    const std::optional<std::string> expected = "C:\\Εφαρμογές";
    EXPECT_EQ(registry.ReadString("Whole"), expected);
    EXPECT_EQ(registry.ReadString("Unterminated"), expected);
    EXPECT_EQ(registry.ReadString("Inner NUL"), expected);
    EXPECT_EQ(registry.ReadString("Empty"), std::optional<std::string>(""));
    // The expandable text holds the same path, but its type alone makes it read as none.
    EXPECT_EQ(registry.ReadString("Expandable"), std::nullopt);
    EXPECT_EQ(registry.ReadString("Number"), std::nullopt);
    EXPECT_EQ(registry.ReadString("Missing"), std::nullopt);
}
