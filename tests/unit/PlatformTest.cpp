// The libraries that the system loads late and by bare name, loaded ahead
// from the system folder.
#include <gtest/gtest.h>

#include "platform/Platform.h"

namespace {

// The file of the loaded module of that name; empty when none is loaded.
std::string LoadedFile(const wchar_t* name) {
    wchar_t path[MAX_PATH] = {};
    HMODULE module = GetModuleHandleW(name);
    if (!module || !GetModuleFileNameW(module, path, MAX_PATH)) return "";
    return platform::Utf8(path);
}

std::string SystemFile(const wchar_t* name) {
    wchar_t folder[MAX_PATH] = {};
    GetSystemDirectoryW(folder, MAX_PATH);
    return platform::Utf8(folder) + "\\" + platform::Utf8(name);
}

bool SamePath(const std::string& a, const std::string& b) {
    const platform::WideText wideA = platform::Wide(a), wideB = platform::Wide(b);
    return CompareStringOrdinal(wideA.c_str(), -1, wideB.c_str(), -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

TEST(PreloadSystemLibraries, LoadsEachFromTheSystemFolder) {
    platform::RestrictDllSearchToSystem();
    platform::PreloadSystemLibraries();
    for (const wchar_t* name : platform::LateLoadedSystemLibraries) {
        const std::string expected = SystemFile(name), loaded = LoadedFile(name);
        EXPECT_TRUE(SamePath(loaded, expected)) << "loaded '" << loaded << "', expected '" << expected << "'";
    }
}
