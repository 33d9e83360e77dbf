#pragma once
// Wall-clock and file-system times as UTC text and seconds, for the install date and first start.
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

namespace Orvell::HyperCasual {

// "2024-05-01 12:34:56Z".
std::string UtcText(std::time_t time);
std::string UtcNowText();

// Creation (birth) time of a file or folder, in whole seconds since 1970 UTC. Where the file system
// keeps no birth time, the earlier of the change and modification times. None when the path does not
// exist; none with *error set when it exists but cannot be read.
std::optional<std::time_t> CreationTime(const std::filesystem::path& path, std::string* error);

}  // namespace Orvell::HyperCasual
