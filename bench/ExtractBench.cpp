// Times one extraction of the embedded payload into a folder and prints the
// bytes written and the seconds taken:  extract_bench [--no-flush] DEST_DIR
// With --no-flush the members are not written through to the disk before
// they take their names, so that the time is the extraction's alone, not the
// disk's. It pauses briefly before and after, so that an outside sampler of
// the process's memory sees its state around the extraction.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "platform/Platform.h"
#include "setup/Storage.h"
#include "vcl/SysUtils.h"

namespace {

unsigned long long FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

BOOL WINAPI LeaveToTheSystem(HANDLE) { return TRUE; }

}  // namespace

int main(int argc, char** argv) {
    const bool flush = !(argc == 3 && std::strcmp(argv[1], "--no-flush") == 0);
    if (argc != (flush ? 2 : 3)) {
        std::fprintf(stderr, "usage: extract_bench [--no-flush] DEST_DIR\n");
        return 2;
    }
    const char* dest = argv[argc - 1];
    platform::ScopedOverride<decltype(&::FlushFileBuffers)> noFlush(
        &platform::Services::FlushFileBuffers, flush ? platform::services().FlushFileBuffers : LeaveToTheSystem);
    Sleep(200);
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    try {
        ExtractSetupFiles(dest);
    } catch (const vcl::Exception& error) {
        std::fprintf(stderr, "extraction failed: %s\n", error.Message().c_str());
        return 1;
    }
    QueryPerformanceCounter(&end);
    unsigned long long bytes = 0;
    for (const char* name : SetupFiles) bytes += FileSize(std::string(dest) + "\\" + name);
    std::printf("%llu %.6f\n", bytes, double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart));
    std::fflush(stdout);
    Sleep(200);
    return 0;
}
