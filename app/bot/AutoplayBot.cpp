/*
 * Chooses one source for the finger each frame and turns its answer into at most one pointer
 * event. A visible showroom comes first, then a tap on the level's settings button, and otherwise
 * the running scene is read into an observation for the aiming hand. Both hands share one pointer,
 * so the showroom hand is asked only while the aiming hand is up.
 */
#include "app/bot/AutoplayBot.h"

#include "engine/platform/Pointer.h"
#include "engine/platform/Screen.h"
#include "game/config/AbTests.h"
#include "game/flow/Main.h"
#include "game/host/GameHost.h"
#include "game/host/SandboxDriver.h"
#include "game/ui/SettingsScene012.h"
#include "kit/rendering/ViewProjector.h"

namespace bot {

AutoplayBot::AutoplayBot(const GameHost& host) : host_(host) {
    targets_.reserve(64);
}

void AutoplayBot::FeedPointers(engine::PointerInput& input) {
    // Stays at its defaults, with playing false, unless Observe runs. The aiming hand gets it in
    // that state when the showroom appears while its finger is down.
    Observation o;
    Finger f;
    const engine::Vector2 screen{static_cast<float>(engine::Screen::width()),
                                 static_cast<float>(engine::Screen::height())};
    const Main* main = host_.GetMain();
    if (const SettingsScene012* showroom = VisibleShowroom(); showroom && main && main->GetLevelTable()) {
        // The aiming finger lets go first; then the showroom has the hand.
        f = hand_.Down() ? hand_.Step(o)
                         : showroom_.Step(*showroom, main->GetSaveData(), *main->GetLevelTable(), screen);
    } else if (std::optional<Finger> tap =
                   !hand_.Down() && main && main->mainUi && main->GetLevelTable() && main->CurrentLevel()
                       ? showroom_.StepInLevel(*main->mainUi, main->GetSaveData(), *main->GetLevelTable(),
                                               main->LevelEndCount())
                       : std::nullopt) {
        // The aiming hand is not stepped in this frame, so it stays up and the tap's release can
        // follow through the same branch.
        f = *tap;
    } else {
        Observe(o);
        f = hand_.Step(o);
    }
    switch (f.action) {
        case FingerAction::Down:
            input.MouseDown(f.position);
            break;
        case FingerAction::Move:
            input.MouseMove(f.position);
            break;
        case FingerAction::Up:
            input.MouseUp(f.position);
            break;
        case FingerAction::None:
            break;
    }
}

const SettingsScene012* AutoplayBot::VisibleShowroom() const {
    return FindVisibleShowroom();
}

// Sets playing last, so each early return leaves an observation that says there is nobody to
// steer.
void AutoplayBot::Observe(Observation& o) {
    o.screen.width = static_cast<float>(engine::Screen::width());
    o.screen.height = static_cast<float>(engine::Screen::height());

    Player* player = nullptr;
    engine::Node* camera = nullptr;
    if (const Main* main = host_.GetMain()) {
        // The same control values Main hands the player every fixed step.
        const AbTests* ab = main->GetAbTests();
        const LevelTable* table = main->GetLevelTable();
        if (!ab || !table || !main->CurrentLevel()) return;
        player = main->CurrentLevel()->GetPlayer();
        camera = main->controlCameraTransform.Get();
        // The sensitivity is a percentage: 150 gives 1.5, or -1.5 when the drag is reversed.
        o.dragFactor = ab->DragSensitivity() * 0.01f * (ab->DragReversed() ? -1.0f : 1.0f);
        o.fireOnUp = ab->FireOnUp() || ab->ManualFireEnabled() || table->manualFire;
        const Orvell::ViewProjector* view = main->viewProjector.Get();
        // The projector gives half the angle while ScreenGeometry wants the full one. Without a
        // projector the result is 1 radian, the same as the ScreenGeometry default.
        o.screen.fovYRadian = 2 * (view ? view->CalcMaxOutputHalfFieldOfViewYRadian() : 0.5f);
    } else if (const SandboxDriver* driver = host_.GetSandboxDriver()) {
        if (!driver->Started() || !driver->level) return;
        player = driver->level->GetPlayer();
        camera = driver->controlCameraTransform.Get();
        o.dragFactor = driver->ControlSettings().dragFactor;
        o.fireOnUp = driver->ControlSettings().fireOnUp;
        o.screen.fovYRadian = driver->ProjectedFovYRadian();
    }
    if (!player || player->Dead()) return;

    AimOf(*player, o.eye, o.aim);
    o.viewAxis = camera ? camera->Forward() : o.aim * engine::Vector3::Forward();
    o.lockedOn = player->HasTarget();
    o.energyFull = player->GetCannonEnergyRatio() >= 1;
    CollectLiveTargets(host_.SceneRoot(), scratch_, targets_);
    // A view into targets_, not a copy: it holds only until the next collection, so the
    // observation must be used within this frame.
    o.targets = targets_;
    o.playing = true;
}

}  // namespace bot
