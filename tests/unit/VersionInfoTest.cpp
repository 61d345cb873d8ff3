// The version information of the installer and of the demo product's
// programs, read back from the built files as a file's properties read it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Product.h"
#include "platform/Platform.h"
#include "vcl/SysUtils.h"

namespace {

// A file's version resource; empty when the file has none.
class VersionResource {
public:
    // A size of 0 means that no version resource could be read. That and a failed second call both
    // leave data_ empty, so Empty() is the one check a caller needs before reading values.
    explicit VersionResource(const std::string& path) {
        DWORD size = GetFileVersionInfoSizeA(path.c_str(), nullptr);
        data_.resize(size);
        if (size == 0 || !GetFileVersionInfoA(path.c_str(), 0, size, data_.data())) data_.clear();
    }

    bool Empty() const { return data_.empty(); }

    // A value of the string table of the resource's first translation.
    std::string String(const std::string& name) const {
        // The value is an array of word pairs, language then code page, of which only the first
        // pair is read. The words 0x0409 and 0x04E4 give the path "\StringFileInfo\040904E4\";
        // %04X keeps the leading zeros that are part of the key.
        const WORD* translation = static_cast<const WORD*>(Query("\\VarFileInfo\\Translation"));
        if (!translation) return "(no translation)";
        std::string path = vcl::Format("\\StringFileInfo\\%04X%04X\\", translation[0], translation[1]) + name;
        const char* value = static_cast<const char*>(Query(path));
        // A text stands in for a missing value, so that the comparison in the test fails with a
        // readable message and no string is built from null.
        return value ? value : "(missing)";
    }

    // The numeric part; null when the resource has none.
    const VS_FIXEDFILEINFO* Fixed() const { return static_cast<const VS_FIXEDFILEINFO*>(Query("\\")); }

private:
    // The result points into data_ and is valid only as long as this object lives. An empty value
    // counts as missing.
    const void* Query(const std::string& path) const {
        void* value = nullptr;
        UINT length = 0;
        return VerQueryValueA(data_.data(), path.c_str(), &value, &length) && length > 0 ? value : nullptr;
    }

    std::vector<unsigned char> data_;
};

// A numeric version as the dotted text of its four parts.
std::string Dotted(DWORD high, DWORD low) {
    return vcl::Format("%u.%u.%u.%u", HIWORD(high), LOWORD(high), HIWORD(low), LOWORD(low));
}

}  // namespace

TEST(VersionInfo, EachProgramNamesTheProductTheMakerItselfAndTheProjectVersion) {
    const struct {
        const char* path;
        const char* fileName;
        const char* description;
        DWORD fileType;
    } cases[] = {
        {SETUP_EXE, "setup.exe", PRODUCT_NAME " Setup", VFT_APP},
        {DEMO_MAIN, MAIN_EXE_NAME, PRODUCT_NAME, VFT_APP},
        {DEMO_HOOK, HOOK_DLL_NAME, PRODUCT_NAME " hook library", VFT_DLL},
        {DEMO_UNINSTALL, UNINSTALLER_NAME, PRODUCT_NAME " uninstaller", VFT_APP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        VersionResource version(c.path);
        // An ASSERT leaves the whole test, so the programs after a file without a resource go
        // unchecked.
        ASSERT_FALSE(version.Empty());
        EXPECT_EQ(version.String("ProductName"), PRODUCT_NAME);
        EXPECT_EQ(version.String("CompanyName"), PRODUCT_MAKER);
        EXPECT_EQ(version.String("FileDescription"), c.description);
        EXPECT_EQ(version.String("OriginalFilename"), c.fileName);
        EXPECT_EQ(version.String("FileVersion"), SETUP_VERSION);
        EXPECT_EQ(version.String("ProductVersion"), SETUP_VERSION);
        const VS_FIXEDFILEINFO* fixed = version.Fixed();
        ASSERT_NE(fixed, nullptr);
        // The numeric part is stored apart from the strings, so it is compared as well. Dotted
        // gives four parts without leading zeros, and SETUP_VERSION has to be written the same way
        // to match.
        EXPECT_EQ(Dotted(fixed->dwFileVersionMS, fixed->dwFileVersionLS), SETUP_VERSION);
        EXPECT_EQ(Dotted(fixed->dwProductVersionMS, fixed->dwProductVersionLS), SETUP_VERSION);
        EXPECT_EQ(fixed->dwFileType, c.fileType);
    }
}

TEST(VersionInfo, TheHookLibraryAndTheManifestCarryTheProductVersion) {
    // A full load, since a function of the library is called below.
    HMODULE hook = LoadLibraryA(DEMO_HOOK);
    ASSERT_NE(hook, nullptr);
    auto version = reinterpret_cast<int (*)()>(reinterpret_cast<void*>(GetProcAddress(hook, "OrvanHookVersion")));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version(), PRODUCT_VERSION_NUMBER);
    FreeLibrary(hook);

    // Mapped as data: the resources can be read, but no code of the installer runs.
    HMODULE setup = LoadLibraryExA(SETUP_EXE, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(setup, nullptr);
    HRSRC found = FindResourceA(setup, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    ASSERT_NE(found, nullptr);
    // The length comes from the resource's size, because resource data need not end in a null.
    const std::string manifest(static_cast<const char*>(LockResource(LoadResource(setup, found))),
                               SizeofResource(setup, found));
    // The quotes are part of the search text, so a longer number that merely contains the version
    // does not match.
    EXPECT_NE(manifest.find("version=\"" SETUP_VERSION "\""), std::string::npos);
    EXPECT_NE(manifest.find("<description>" PRODUCT_NAME " Setup</description>"), std::string::npos);
    FreeLibrary(setup);
}

// The icon comes in each size that Windows asks for on displays from 100 % to
// 200 %.
TEST(VersionInfo, TheIconComesInEverySizeWindowsAsksFor) {
    HMODULE setup = LoadLibraryExA(SETUP_EXE, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(setup, nullptr);
    HRSRC found = FindResourceA(setup, "MAINICON", MAKEINTRESOURCEA(14));
    ASSERT_NE(found, nullptr);
    const auto* group = static_cast<const unsigned char*>(LockResource(LoadResource(setup, found)));
    std::vector<int> sizes;
    // The count is a 16-bit little-endian number: the bytes 7 and 0 mean seven images.
    const int count = group[4] | group[5] << 8;
    // Entries of 14 bytes follow a 6-byte header, so the third starts at 6 + 28 = 34. Its first
    // byte is the width, where 0 means 256, which a byte cannot hold.
    for (int i = 0; i < count; ++i) sizes.push_back(group[6 + 14 * i] ? group[6 + 14 * i] : 256);
    // The vectors must match in order too, so an extra, repeated or reordered size fails.
    EXPECT_EQ(sizes, (std::vector<int>{16, 20, 24, 32, 40, 48, 64}));
    FreeLibrary(setup);
}
