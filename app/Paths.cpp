/*
 * Works out the folders for saved data and content, going from the most specific source to a
 * fallback; it only computes paths and creates nothing.
 */
#include "app/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

fs::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && fs::path(xdg).is_absolute())
        return fs::path(xdg) / "brawnfire";
    const char* home = std::getenv("HOME");
    // An unset or empty HOME falls back to the user database, and then to the current folder.
    if (!home || !*home) {
        const passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    return fs::path(home && *home ? home : ".") / ".local" / "share" / "brawnfire";
}

fs::path ExecutableDir() {
    std::error_code ec;
    // With an error_code, failure gives an empty path instead of an exception.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

fs::path ResolveContentDir(const std::optional<std::string>& option) {
    if (option) return fs::path(*option);
    std::error_code ec;
    if (fs::path dir = ExecutableDir(); !dir.empty() && fs::is_directory(dir / "content", ec))
        return dir / "content";
    return fs::path(BRAWNFIRE_CONTENT_DIR);
}
