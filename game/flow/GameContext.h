#pragma once
// What the app hands to the game's controller: the facilities it reaches outside the scene.
// Not owned; everything outlives the controller.
#include <cstdint>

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
};
