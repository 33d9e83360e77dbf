#pragma once
// The main scene: the whole game built into the Application.
#include <cstdint>
#include <memory>
#include <string>

#include "app/Options.h"
#include "app/Paths.h"
#include "engine/loop/Application.h"
#include "engine/resources/Resources.h"

namespace inspector {
class Inspector;
}  // namespace inspector
class ContentWatch;
class GameHost;
class LevelAttempts;
class PointerTape;
class ShowroomPreview;
namespace bot {
class AutoplayBot;
class ShowroomCloser;
}  // namespace bot

// What a headless run reports in its last line.
struct RunSummary {
    int64_t frames = 0;
    int64_t cleared = 0;
    int64_t failed = 0;
    int64_t level = 0;
    double money = 0;
    int64_t shots = 0;    // bullets fired by the player's side
    int64_t hits = 0;     // bullet and explosion hits on shoot targets
    uint64_t bodies = 0;  // where the main scene's bodies stand at the end (engine::HashBodyPoses)
};

class MainScene {
public:
    MainScene(engine::Application& app, engine::Resources& resources, const AppOptions& options,
              const AppPaths& paths);
    ~MainScene();
    MainScene(const MainScene&) = delete;
    MainScene& operator=(const MainScene&) = delete;

    bool Ok() const;
    // The window was closed.
    bool QuitRequested() const;
    // A window is open (a windowed run without a display falls back to drawing offscreen).
    bool HasWindow() const;
    // The game's progress so far (frames are counted by main).
    void FillSummary(RunSummary& summary) const;
    // The fingerprint of the main scene's body poses, for the run's last line.
    uint64_t BodiesHash() const;
    // Pointer events go through the tape (recorded, or replayed in place of the real ones). Not owned;
    // null detaches it.
    void UsePointerTape(PointerTape* tape);
    // Saves of the store that failed so far, and why the last one did.
    int FailedSaves() const;
    std::string LastSaveError() const;
    // PNG of the last frame drawn; false (logged, with the reason in why) when nothing was drawn or
    // the file could not be written.
    bool SaveScreenshot(const std::string& path, std::string& why) const;

private:
    engine::Application& app_;
    std::unique_ptr<GameHost> host_;
    std::unique_ptr<bot::AutoplayBot> bot_;
    std::unique_ptr<bot::ShowroomCloser> closer_;  // headless without the bot: closes the showroom
    std::unique_ptr<ShowroomPreview> showroom_;
    std::unique_ptr<ContentWatch> watch_;      // --watch
    std::unique_ptr<LevelAttempts> attempts_;  // designer runs
    std::unique_ptr<inspector::Inspector> inspector_;
};
