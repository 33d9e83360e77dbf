#pragma once
// --showroom MODE: once the first level runs, the showroom is loaded and shown in that mode over it,
// on a copy of the record (nothing shown there is bought for real), and stepped here the way Main
// steps it. For looking at each mode, and for screenshots of them.
#include <memory>
#include <optional>
#include <string>

#include "engine/loop/Application.h"
#include "engine/loop/FrameSystem.h"
#include "game/rules/SaveData.h"
#include "game/ui/SettingsScene012.h"

class GameHost;

class ShowroomPreview final : public engine::FrameSystem {
public:
    ShowroomPreview(engine::Application& app, GameHost& host, SettingsScene012::Mode mode);
    ~ShowroomPreview() override;

    void FixedStep(float dt) override;
    void Update(float dt) override;

    // "settings", "unveil", "unlock", "upgrade", "double-cannon"; none for anything else.
    static std::optional<SettingsScene012::Mode> ParseMode(const std::string& word);

private:
    engine::Routine CoRun();
    // What the mode offers on the copy of the record: the cannon, and the levels of an upgrade.
    std::string PrepareOffer(const LevelTable& table, std::optional<SaveData::CannonLevels>& upgradeTo,
                             double& price);

    engine::Application& app_;
    GameHost& host_;
    SettingsScene012::Mode mode_;
    SaveData save_;
    SettingsScene012* scene_ = nullptr;
    engine::RoutineHandle routine_;
};
