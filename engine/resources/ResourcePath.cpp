/*
 * Checks resource paths by their text alone, without touching the disk, and makes them printable
 * for logs.
 */
#include "engine/resources/ResourcePath.h"

#include <cstdio>

namespace engine {

const char* CheckResourcePath(std::string_view path, bool allowFolder) {
    if (allowFolder && path.empty()) return nullptr;  // the content folder itself
    if (path.empty()) return "empty path";
    if (path.find('\0') != std::string_view::npos) return "contains NUL";
    if (path.find('\\') != std::string_view::npos) return "contains a backslash";
    if (path.front() == '/') return "absolute path";
    // Removes a single slash: "a/" passes as a folder, but "a//" still ends in an empty part.
    if (allowFolder && path.back() == '/') path.remove_suffix(1);
    size_t start = 0;
    // The <= allows one more pass after a trailing slash, so "a/" is refused as having an empty
    // last part.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part.empty()) return "empty path element";
        if (part == "..") return "contains ..";
        if (part == ".") return "contains .";
        start = end + 1;
    }
    return nullptr;
}

std::string PrintablePath(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        const auto u = static_cast<unsigned char>(c);
        // Works on the unsigned value, because a signed char would make UTF-8 bytes negative and
        // below 0x20. They pass unchanged, while a newline becomes \x0a.
        if (u < 0x20 || u == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace engine
