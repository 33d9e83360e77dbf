#pragma once
// Creation (birth) time of a file or folder, in whole seconds since 1970 UTC. Where the file system
// keeps no birth time, the earlier of the change and modification times. None when the path does
// not exist; none with *error set when it exists but cannot be read.
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

std::optional<std::time_t> FileCreationTime(const std::filesystem::path& path, std::string* error);

}  // namespace engine
