/*
 * Finds, reads and lists files while keeping every access below a root folder. ReadFirst and
 * ListFiles both resolve links with canonical and then ask InsideRoot, so a link inside the folder
 * cannot lead to content elsewhere. Filesystem errors come back as a status or a shorter list
 * instead of exceptions.
 */
#include "engine/resources/ContentFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

bool InsideRoot(const fs::path& root, const fs::path& p) {
    const std::string& r = root.native();
    const std::string& s = p.native();
    if (s.size() < r.size() || s.compare(0, r.size(), r) != 0) return false;
    // A matching prefix must end at a separator: root "/data/content" must not accept
    // "/data/content2/a". A root of "/" already ends in one.
    return s.size() == r.size() || s[r.size()] == '/' || (!r.empty() && r.back() == '/');
}

FileRead ReadFirst(const fs::path& root, std::string_view path, const std::vector<std::string>& extensions) {
    FileRead out;
    for (const std::string& ext : extensions) {
        std::string rel = std::string(path) + ext;
        std::error_code ec;
        // An absolute right-hand side would replace root here, which is one reason path has to be
        // checked beforehand.
        const fs::path full = root / rel;
        if (!fs::is_regular_file(full, ec)) continue;
        const fs::path real = fs::canonical(full, ec);
        // Set before the checks so that a failure can be reported by file name. From here on the
        // first match decides: later extensions are not tried, even if this file fails.
        out.file = rel;
        if (ec || !InsideRoot(root, real)) {
            out.status = FileRead::Status::Outside;
            return out;
        }
        // Opens the resolved path, the same one that was checked against root.
        std::ifstream in(real, std::ios::binary);
        if (!in) {
            out.status = FileRead::Status::Error;
            out.error = std::strerror(errno);
            return out;
        }
        out.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) {
            out.status = FileRead::Status::Error;
            out.error = "read error";
            out.bytes.clear();
            return out;
        }
        out.status = FileRead::Status::Found;
        return out;
    }
    return out;
}

std::vector<std::string> ListFiles(const fs::path& root, std::string_view folder) {
    std::vector<std::string> out;
    std::string prefix(folder);
    if (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
    std::error_code ec;
    const fs::path dir = fs::canonical(prefix.empty() ? root : root / prefix, ec);
    if (ec || !InsideRoot(root, dir) || !fs::is_directory(dir, ec)) return out;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.') continue;
        // Has its own error code, so one bad entry is skipped without ending the loop.
        std::error_code fileEc;
        if (!fs::is_regular_file(it->path(), fileEc)) continue;
        const fs::path real = fs::canonical(it->path(), fileEc);
        if (fileEc || !InsideRoot(root, real)) continue;
        const size_t dot = name.rfind('.');
        // Cuts at the last dot, so "3.json" and "3.txt" in "Levels" both give "Levels/3".
        const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
        out.push_back(prefix.empty() ? stem : prefix + "/" + stem);
    }
    std::sort(out.begin(), out.end());
    // unique removes only neighbouring duplicates and so relies on the sort.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace engine
