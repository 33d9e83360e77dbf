#pragma once
// Where the app keeps saved data and finds its content.
#include <filesystem>
#include <optional>
#include <string>

struct AppPaths {
    std::filesystem::path dataDir;  // exists once main has started the game
    std::filesystem::path contentDir;
};

// $XDG_DATA_HOME/brawnfire when that is an absolute path, else ~/.local/share/brawnfire.
std::filesystem::path DefaultDataDir();

// Folder holding the running executable; empty when unknown.
std::filesystem::path ExecutableDir();

// --content when given; else content/ next to the executable when there is one; else the source
// tree's content folder the build was made from.
std::filesystem::path ResolveContentDir(const std::optional<std::string>& option);

// The checks run on the command line's files and folders before a run; each gives what is wrong, or
// empty when nothing is.

// Makes the data folder when missing; it must then be a folder we can write in.
std::string PrepareDataDir(const std::filesystem::path& dir);
// The content folder must hold the scene that will run (Scenes/<scene>.json).
std::string CheckContentDir(const std::filesystem::path& dir, const std::string& scene, bool contentGiven,
                            bool sceneGiven);
// A file the run will write: not a folder, in a folder that exists and can be written, and outside
// the data folder (whose files hold the progress), comparing real locations, not spellings.
std::string CheckOutputFile(const std::filesystem::path& file, const std::filesystem::path& dataDir);
// The two names reach the same file (links and "./" followed).
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);
