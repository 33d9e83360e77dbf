#pragma once
// Designer runs (--autoplay, --level) note every level attempt in the data folder's analytics log,
// one row each (source "designer", name "level_attempt"): the level's index and name, cleared or
// failed, its time, kills, shots, the money after it and the showroom purchases made before it.
// tools/balance reads them.
#include <cstdint>

#include "engine/core/Log.h"
#include "engine/loop/FrameSystem.h"
#include "engine/scene/Object.h"

class GameHost;
class Level;

class LevelAttempts final : public engine::FrameSystem {
public:
    explicit LevelAttempts(GameHost& host);
    ~LevelAttempts() override;
    LevelAttempts(const LevelAttempts&) = delete;
    LevelAttempts& operator=(const LevelAttempts&) = delete;

    void EndOfFrame() override;

private:
    GameHost& host_;
    engine::Log::Callback previousLog_;
    engine::Ref<Level> level_;    // the attempt being played
    engine::Ref<Level> counted_;  // the last one written
    int32_t index_ = 0;
    double startTime_ = 0;
    int64_t startShots_ = 0;
    int64_t endings_ = 0;
    int64_t purchases_ = 0;  // since the last row
};
