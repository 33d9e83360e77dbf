#pragma once
// --autoplay: a player that is not a person. Every frame it looks at the running scene (the player,
// the live targets, the camera) and moves the mouse pointer of the platform input, so its touches
// reach the game through the event system exactly as a finger's do.
#include <vector>

#include "app/bot/AimBot.h"
#include "app/bot/SceneTargets.h"
#include "app/bot/ShowroomBot.h"
#include "engine/core/Vector3.h"
#include "game/host/PointerFeeder.h"

class GameHost;

namespace bot {

class AutoplayBot final : public IPointerFeeder {
public:
    explicit AutoplayBot(const GameHost& host);
    void FeedPointers(engine::PointerInput& input) override;

    const AimBot& Hand() const { return hand_; }

private:
    void Observe(Observation& o);
    // The showroom when it is up, else none.
    const SettingsScene012* VisibleShowroom() const;

    const GameHost& host_;
    AimBot hand_;
    ShowroomBot showroom_;
    SceneScratch scratch_;
    std::vector<engine::Vector3> targets_;
};

}  // namespace bot
