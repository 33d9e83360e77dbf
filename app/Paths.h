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
