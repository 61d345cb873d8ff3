#include "SetupUtils.h"

#include <algorithm>

#include "platform/Platform.h"
#include "vcl/SysUtils.h"

using namespace vcl;

namespace {

bool DirectoryExists(const std::string& path) {
    DWORD attributes = platform::services().GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::unique_ptr<TStringList> SplitPath(const std::string& path) {
    std::string lines;
    lines.reserve(path.size() * 2);
    for (char c : path) {
        if (c == '\\' || c == '/')
            lines += "\r\n";
        else
            lines += c;
    }
    auto list = std::make_unique<TStringList>();
    list->SetText(lines);
    return list;
}

std::string GetExistingDir(const std::string& path) {
    auto components = SplitPath(path);
    std::string result = (*components)[0];
    for (int i = 1; i < components->Count(); ++i) {
        std::string candidate = result + "\\" + (*components)[i];
        if (!DirectoryExists(candidate)) break;
        result = candidate;
    }
    return result;
}

void CreateDirPath(const std::string& path) {
    auto components = SplitPath(path);
    std::string current = (*components)[0];
    for (int i = 1; i < components->Count(); ++i) {
        current += "\\" + (*components)[i];
        if (DirectoryExists(current)) continue;
        if (!platform::services().CreateDirectoryA(current.c_str(), nullptr))
            throw Exception("Invalid directory");
    }
}

std::string GetWindowsDir() {
    char buffer[MAX_PATH] = {};
    UINT length = platform::services().GetWindowsDirectoryA(buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return std::string();
    return std::string(buffer, std::find(buffer, buffer + MAX_PATH, '\0'));
}
