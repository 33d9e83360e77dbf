#include "app/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iterator>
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

namespace {

// Where a path really is: absolute, with the links of the part that exists followed.
fs::path RealLocation(const fs::path& p) {
    std::error_code ec;
    fs::path real = fs::weakly_canonical(fs::absolute(p, ec), ec);
    return ec ? fs::absolute(p).lexically_normal() : real;
}

bool IsInside(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty() && std::next(o) == outer.end()) break;  // a trailing separator
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

std::string Reason(int error) {
    return std::error_code(error, std::generic_category()).message();
}

}  // namespace

std::string PrepareDataDir(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return "cannot use the data folder " + dir.string() + ": " + ec.message();
    if (!fs::is_directory(dir, ec)) return "cannot use the data folder " + dir.string() + ": not a folder";
    if (::access(dir.c_str(), W_OK | X_OK) != 0)
        return "cannot use the data folder " + dir.string() + ": " + Reason(errno);
    return {};
}

std::string CheckContentDir(const fs::path& dir, const std::string& scene, bool contentGiven,
                            bool sceneGiven) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        return (contentGiven ? "--content " : "the content folder ") + dir.string() + " is not a folder";
    if (fs::is_regular_file(dir / "Scenes" / (scene + ".json"), ec)) return {};
    if (sceneGiven)
        return "--scene " + scene + ": there is no " + (dir / "Scenes" / (scene + ".json")).string();
    return (contentGiven ? "--content " : "the content folder ") + dir.string() +
           " holds no game content (no Scenes/" + scene + ".json)";
}

std::string CheckOutputFile(const fs::path& file, const fs::path& dataDir) {
    std::error_code ec;
    if (fs::is_directory(file, ec)) return "is a folder";
    const fs::path real = RealLocation(file);
    if (IsInside(real, RealLocation(dataDir)))
        return "is inside the data folder " + dataDir.string() + ", which holds the saved progress";
    const fs::path parent = real.parent_path();
    if (!fs::is_directory(parent, ec)) return "the folder " + parent.string() + " does not exist";
    if (fs::exists(real, ec)) {
        if (::access(real.c_str(), W_OK) != 0) return Reason(errno);
    } else if (::access(parent.c_str(), W_OK | X_OK) != 0) {
        return "cannot write in " + parent.string() + ": " + Reason(errno);
    }
    return {};
}

bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
    return RealLocation(a) == RealLocation(b);
}
