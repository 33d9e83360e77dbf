/*
 * Formats times as UTC text and passes queries for a file's creation time on to the engine.
 */
#include "kit/services/FileTimes.h"

#include "engine/platform/FileTimes.h"

namespace Orvell::HyperCasual {

std::string UtcText(std::time_t time) {
    std::tm tm{};
    gmtime_r(&time, &tm);
    // For a four-digit year the text takes 20 characters and its terminator.
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%SZ", &tm);
    return buf;
}

std::string UtcNowText() {
    return UtcText(std::time(nullptr));
}

std::optional<std::time_t> CreationTime(const std::filesystem::path& path, std::string* error) {
    return engine::FileCreationTime(path, error);
}

}  // namespace Orvell::HyperCasual
