// A reader of shell link files (.lnk) for checking what the installer wrote:
// the header's flags and show command, the target's local path from the link
// information, and the counted strings that follow it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace testing_support {

struct LinkFile {
    std::uint32_t flags = 0;
    std::uint32_t showCommand = 0;
    // The target's path as the link information records it (local base path
    // and common path suffix); absent when the link has no such information.
    std::optional<std::string> localPath;
    // The counted strings, each present only when its flag is set, as UTF-8.
    std::optional<std::string> description;
    std::optional<std::string> relativePath;
    std::optional<std::string> workingDirectory;
    std::optional<std::string> arguments;
    std::optional<std::string> iconLocation;
};

// Link flags of the header.
enum : std::uint32_t {
    HasTargetIdList = 1u << 0,
    HasLinkInfo = 1u << 1,
    HasName = 1u << 2,
    HasRelativePath = 1u << 3,
    HasWorkingDir = 1u << 4,
    HasArguments = 1u << 5,
    HasIconLocation = 1u << 6,
    IsUnicode = 1u << 7,
};

// Reads the bytes of a link file; throws std::runtime_error when they are not
// a well-formed link.
LinkFile ParseLinkFile(const std::string& bytes);

}  // namespace testing_support
