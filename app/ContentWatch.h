#pragma once
// --watch: content authors change templates while the game runs. Before each level loads (a start
// or a retry) the changed JSON files are checked the strict way: those that pass are read again,
// those that fail keep their previous version and their problems are logged. R restarts the level
// in a window.
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "engine/loop/FrameSystem.h"

class GameHost;
namespace engine {
class Resources;
}

class ContentWatch final : public engine::FrameSystem {
public:
    ContentWatch(engine::Resources& resources, std::filesystem::path contentDir);

    // The host whose level R restarts; not owned, may be set after construction.
    void SetHost(GameHost* host) { host_ = host; }
    // Called by the game before it loads a level.
    void BeforeLevelLoad();

    void Update(float dt) override;

private:
    std::map<std::string, std::filesystem::file_time_type> Scan() const;

    engine::Resources& resources_;
    std::filesystem::path contentDir_;
    GameHost* host_ = nullptr;
    std::map<std::string, std::filesystem::file_time_type> seen_;
    std::set<std::string> failing_;  // resource paths kept at their previous version
    bool keyDown_ = false;
};
