#pragma once
// Resource paths are relative, '/'-separated, without extension: "LevelTables/16".
// They may come from configuration strings, so anything that could leave the content folder is refused.
#include <string>
#include <string_view>

namespace engine {

// nullptr when the path is acceptable, else why not. Refused: empty, absolute, "..", ".", empty parts
// ("a//b"), backslashes, NUL. A folder path (allowFolder) may be empty (the root) or end with '/'.
const char* CheckResourcePath(std::string_view path, bool allowFolder = false);

// The path with control bytes escaped, for log lines.
std::string PrintablePath(std::string_view path);

}  // namespace engine
