#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/platform/FileTimes.h"

namespace engine {

// The browser's file system has no statx and keeps no birth time.
std::optional<std::time_t> FileCreationTime(const std::filesystem::path& path, std::string* error) {
    if (path.empty()) return std::nullopt;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        if (error) *error = std::strerror(errno);
        return std::nullopt;
    }
    return std::min(st.st_ctime, st.st_mtime);
}

}  // namespace engine
