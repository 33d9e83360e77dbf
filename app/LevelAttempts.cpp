#include "app/LevelAttempts.h"

#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/core/Time.h"
#include "game/combat/BulletManager.h"
#include "game/combat/Level.h"
#include "game/flow/Main.h"
#include "game/host/GameHost.h"

LevelAttempts::LevelAttempts(GameHost& host) : host_(host), previousLog_(engine::Log::GetCallback()) {
    // Purchases are known by the showroom's log line; everything else passes on unchanged.
    engine::Log::SetCallback([this, previous = previousLog_](const engine::LogEntry& e) {
        if (std::string_view(e.message).rfind("SettingsScene012: bought ", 0) == 0) ++purchases_;
        if (previous) previous(e);
    });
}

LevelAttempts::~LevelAttempts() {
    engine::Log::SetCallback(previousLog_);
}

void LevelAttempts::EndOfFrame() {
    const Main* main = host_.GetMain();
    if (!main) return;
    const BulletManager* bullets = host_.GetBulletManager();
    const int64_t shots = bullets ? bullets->ShotCount() : 0;
    const int64_t endings = main->ClearedCount() + main->FailedCount();
    Level* level = level_.Get();
    if (endings != endings_ && level) {
        int64_t kills = 0;
        for (const engine::Ref<Enemy>& e : level->Enemies())
            if (e && e->Dead() && !e->Broken()) ++kills;
        nlohmann::ordered_json row = {
            {"index", index_},
            {"name", level->node().name},
            {"result", level->Cleared() ? "cleared" : "failed"},
            {"time", engine::Time::time() - startTime_},
            {"kills", kills},
            {"shots", shots - startShots_},
            {"money", main->GetSaveData().money},
            {"purchases", purchases_},
        };
        host_.Events().Append("designer", "level", "level_attempt", row);
        purchases_ = 0;
        counted_ = level_;  // counted once; the next level is a new attempt
        level_ = nullptr;
    }
    endings_ = endings;
    // A new level object is a new attempt (a restart leaves the one before uncounted).
    Level* current = main->CurrentLevel();
    if (current && current != level_.Get() && current != counted_.Get()) {
        level_ = current;
        index_ = main->GetSaveData().temporaryLevelIndex;
        startTime_ = engine::Time::time();
        startShots_ = shots;
    }
}
