/*
 * Asks Linux's statx for a birth time and falls back to the earlier of the change and modification
 * times.
 */
#include "engine/platform/FileTimes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace engine {

std::optional<std::time_t> FileCreationTime(const std::filesystem::path& path, std::string* error) {
    if (path.empty()) return std::nullopt;
    struct statx sx {};
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_CTIME | STATX_MTIME, &sx) != 0) {
        // A missing path is an ordinary answer, so `error` stays as it was.
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        if (error) *error = std::strerror(errno);
        return std::nullopt;
    }
    // statx can succeed without a birth time; the returned mask tells whether it was filled in.
    if (sx.stx_mask & STATX_BTIME) return static_cast<std::time_t>(sx.stx_btime.tv_sec);
    return static_cast<std::time_t>(std::min(sx.stx_ctime.tv_sec, sx.stx_mtime.tv_sec));
}

}  // namespace engine
