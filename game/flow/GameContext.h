#pragma once
// What the app hands to the game's controller: the facilities it reaches outside the scene.
// Not owned; everything outlives the controller.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class Application;
class KeyValueStore;
class Resources;
}  // namespace engine

struct GameContext {
    engine::Application* app = nullptr;
    engine::Resources* resources = nullptr;
    engine::KeyValueStore* store = nullptr;
    // Stop the app after this many level endings (0: play on).
    int64_t levelEndLimit = 0;
    // A/B values forced for this run only (name, value), already checked against the registry.
    std::vector<std::pair<std::string, std::string>> abForced;
    // For content authors: the level the run starts at (an index or a level name; empty: the
    // record's), and a call made before each level is loaded (reloading changed content).
    std::string startLevel;
    std::function<void()> beforeLevelLoad;
};
