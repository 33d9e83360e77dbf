#pragma once
// The whole game, headless and without graphics, on a content folder of the test's own: the real
// main scene and services content plus the level table and levels the test writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/loop/Application.h"
#include "engine/resources/Resources.h"
#include "game/flow/Main.h"
#include "game/host/GameHost.h"
#include "tests/support/TempDir.h"

namespace flow_test {

namespace fs = std::filesystem;

// A level with a player and, when asked, walkers on a floor so far away that they neither reach
// nor hit the player while a test runs (they only die when told to).
inline std::string LevelJson(const std::string& name, int enemies = 0) {
    std::string children = R"({"name": "Player", "position": [0, 1, 0], "components": [{"type": "Player"}]})";
    if (enemies > 0)
        children +=
            R"(, {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [300, 1, 300]}]})";
    for (int i = 0; i < enemies; ++i)
        children += R"(, {"template": "Robots/Walker", "name": "Enemy", "position": [)" +
                    std::to_string(3 * i) + R"(, 0, 80]})";
    return R"({"name": ")" + name + R"(", "components": [{"type": "Level"}], "children": [)" + children +
           "]}";
}

inline std::string TableJson(const std::string& levelNames, const std::string& extra = "") {
    return R"({"rootPath": "Test", "levelNames": [)" + levelNames +
           R"(], "moneyFactor": 0.1, "levelClearValue": 100, "interstitialValue": 50, "rewardedValue": 200)" +
           extra + R"(, "cannons": [{"name": "CannonDefault", "unveilLevel": 0, "unlockLevel": 0}]})";
}

struct GameContent {
    std::string table;                            // LevelTables/16; empty: no file
    std::map<std::string, std::string> levels;    // Levels/Test/<name>
    std::map<std::string, std::string> tables{};  // more of LevelTables/<name>
};

class FlowHarness {
public:
    // abForced: A/B values forced for this run, as the app's option would (name, value).
    FlowHarness(const GameContent& content, const fs::path& dataDir,
                std::vector<std::pair<std::string, std::string>> abForced = {}) {
        engine::Log::SetConsoleEcho(false);
        engine::Time::Reset();
        const fs::path real = BRAWNFIRE_CONTENT_DIR;
        for (const char* folder : {"Scenes", "Orvell", "Effects", "Config", "UI", "Materials", "Robots",
                                   "Cannons", "Player", "Targets"})
            fs::copy(real / folder, content_.Path() / folder, fs::copy_options::recursive);
        fs::create_directories(content_.Path() / "LevelTables");
        fs::create_directories(content_.Path() / "Levels/Test");
        if (!content.table.empty()) std::ofstream(content_.Path() / "LevelTables/16.json") << content.table;
        for (auto& [name, json] : content.tables)
            std::ofstream(content_.Path() / "LevelTables" / (name + ".json")) << json;
        for (auto& [name, json] : content.levels)
            std::ofstream(content_.Path() / "Levels/Test" / (name + ".json")) << json;

        capture_ = std::make_unique<engine::LogCapture>();
        resources_ = std::make_unique<engine::Resources>(content_.Path());
        // As the app does: cannons changed during play are read through it.
        previousResources_ = engine::Resources::Current();
        engine::Resources::SetCurrent(resources_.get());
        app_ = std::make_unique<engine::Application>();
        GameHostSettings settings;
        settings.dataDir = dataDir;
        settings.headless = true;
        settings.graphics = false;
        settings.abForced = std::move(abForced);
        host_ = std::make_unique<GameHost>(*app_, *resources_, settings);
        app_->AddSystem(host_.get(), 0);
    }
    ~FlowHarness() {
        app_->RemoveSystem(host_.get());
        host_.reset();
        app_.reset();
        engine::Resources::SetCurrent(previousResources_);
        resources_.reset();
        capture_.reset();
        engine::Log::SetConsoleEcho(true);
    }

    Main& main() { return *host_->GetMain(); }
    const SaveData& save() { return main().GetSaveData(); }
    engine::LogCapture& log() { return *capture_; }
    GameHost& host() { return *host_; }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) app_->RunFrame(1.0 / 60.0);
    }
    // Runs frames until done() holds; false when it never did within maxFrames.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 3000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            app_->RunFrame(1.0 / 60.0);
        }
        return done();
    }
    bool PlayUntilLevelEnds(int64_t count) {
        return RunUntil([&] { return main().LevelEndCount() >= count; });
    }
    bool WaitForLevel() {
        return RunUntil([&] { return main().CurrentLevel() != nullptr && !main().CurrentLevel()->End(); });
    }

private:
    TempDir content_;
    std::unique_ptr<engine::LogCapture> capture_;
    std::unique_ptr<engine::Resources> resources_;
    engine::Resources* previousResources_ = nullptr;
    std::unique_ptr<engine::Application> app_;
    std::unique_ptr<GameHost> host_;
};

}  // namespace flow_test
