#pragma once
// The main scene: what the game builds into the Application. Empty until the game exists.
#include <cstdint>

#include "app/Options.h"
#include "app/Paths.h"
#include "engine/loop/Application.h"
#include "engine/resources/Resources.h"

// What a headless run reports in its last line; fields the game does not have yet stay 0.
struct RunSummary {
    int64_t frames = 0;
    int64_t cleared = 0;
    int64_t failed = 0;
    int64_t level = 0;
    double money = 0;
};

class MainScene {
public:
    MainScene(engine::Application& app, engine::Resources& resources, const AppOptions& options,
              const AppPaths& paths);
    ~MainScene();
    MainScene(const MainScene&) = delete;
    MainScene& operator=(const MainScene&) = delete;

    // The game's progress so far (frames are counted by main).
    void FillSummary(RunSummary& summary) const;

private:
    engine::Application& app_;
    engine::Resources& resources_;
};
