// The libraries that the system loads late and by bare name, loaded ahead
// from the system folder; the lock that lets one installation run at a time.
#include <gtest/gtest.h>

#include "platform/Handles.h"
#include "platform/InstallationLock.h"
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

namespace {

const wchar_t* const LockName = L"Global\\installation lock of a test";

DWORD refusal = ERROR_SUCCESS;
HANDLE WINAPI RefusedMutex(LPSECURITY_ATTRIBUTES, BOOL, LPCWSTR) {
    SetLastError(refusal);
    return nullptr;
}

}  // namespace

// The lock is the object's existence: taken while no handle to it is open
// anywhere, held by another while one is; a name that the system refuses
// because the object is there (its security refuses this user, or another kind
// of object has the name) is held too; where no object can be made at all, the
// lock is not kept and nothing is refused.
TEST(InstallationLock, IsHeldWhileTheObjectExists) {
    {
        const platform::InstallationLock first(LockName);
        ASSERT_FALSE(first.HeldByAnother());
        ASSERT_NE(first.Handle(), nullptr);
        DWORD flags = 0;
        ASSERT_TRUE(GetHandleInformation(first.Handle(), &flags));
        EXPECT_FALSE(flags & HANDLE_FLAG_INHERIT) << "a program started later must not inherit the lock";
        const platform::InstallationLock second(LockName);
        EXPECT_TRUE(second.HeldByAnother());
        EXPECT_EQ(second.Handle(), nullptr);
    }
    EXPECT_FALSE(platform::InstallationLock(LockName).HeldByAnother()) << "let go with the last handle";
    {
        const platform::KernelHandle event(CreateEventW(nullptr, TRUE, FALSE, LockName));
        ASSERT_TRUE(event.Valid());
        EXPECT_TRUE(platform::InstallationLock(LockName).HeldByAnother()) << "the name taken by an event";
    }

    const struct {
        DWORD error;
        bool held;
    } refusals[] = {{ERROR_ACCESS_DENIED, true}, {ERROR_NOT_ENOUGH_MEMORY, false}};
    platform::ScopedOverride<decltype(&::CreateMutexW)> refused(&platform::Services::CreateMutexW, RefusedMutex);
    for (const auto& c : refusals) {
        refusal = c.error;
        const platform::InstallationLock lock(LockName);
        EXPECT_EQ(lock.HeldByAnother(), c.held) << c.error;
        EXPECT_EQ(lock.Handle(), nullptr) << c.error;
    }
}

