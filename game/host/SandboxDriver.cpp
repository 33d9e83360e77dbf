#include "game/host/SandboxDriver.h"

#include <cmath>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/combat/LevelDriver.h"
#include "kit/input/FullScreenInputHandler.h"
#include "kit/input/PointerState.h"
#include "kit/rendering/ViewProjector.h"
#include "kit/sound/SoundManager.h"
#include "kit/threading/SimpleThreadPool.h"

// Defined here because PointerState and SimpleThreadPool are complete types in this file, which
// unique_ptr needs in order to delete them.
SandboxDriver::SandboxDriver() = default;
SandboxDriver::SandboxDriver(const SandboxDriver& o) = default;
SandboxDriver::~SandboxDriver() = default;

void SandboxDriver::Fields(engine::FieldVisitor& v) {
    Behaviour::Fields(v);
    Visit(v, "inputHandler", inputHandler);
    Visit(v, "viewProjector", viewProjector);
    Visit(v, "controlCameraTransform", controlCameraTransform);
    Visit(v, "upperCamera", upperCamera);
    Visit(v, "lowerCamera", lowerCamera);
    Visit(v, "level", level);
    Visit(v, "bulletManager", bulletManager);
    Visit(v, "soundManager", soundManager);
    Visit(v, "particleRenderer", particleRenderer);
    Visit(v, "particleSettings", particleSettings);
    Visit(v, "hitEffectTemplate", hitEffectTemplate);
    Visit(v, "groundHitEffectTemplate", groundHitEffectTemplate);
    Visit(v, "cannonNames", cannonNames);
    Visit(v, "lockOnRadiusAngle", lockOnRadiusAngle);
    Visit(v, "controls", controls);
}

void SandboxDriver::Start() {
    pointerState_.value = std::make_unique<Orvell::PointerState>();
    UpdateControlSettings();
    threadPool_.value = std::make_unique<Orvell::SimpleThreadPool>(1, 128);
    if (bulletManager) bulletManager->ManualStart();
    if (particleRenderer) particleRenderer->ManualStart(particleSettings);
    if (viewProjector)
        viewProjector->ManualStart(controlCameraTransform.Get(), upperCamera.Get(), lowerCamera.Get());
    if (soundManager) soundManager->ManualStart();

    Level* lv = level.Get();
    if (!lv) {
        engine::Log::Error("SandboxDriver: the scene names no level; nothing to play");
        return;
    }
    // Filled before the level holds pointers into it.
    cannonLevels_.value.assign(cannonNames.size(), SaveData::CannonLevels());
    std::vector<const SaveData::CannonLevels*> levels;
    for (size_t i = 0; i < cannonNames.size(); ++i)
        levels.push_back(cannonNames[i].empty() ? nullptr : &cannonLevels_.value[i]);
    lv->ManualStart(this, hitEffectTemplate.Shared(), groundHitEffectTemplate.Shared(), cannonNames, levels,
                    1, lockOnRadiusAngle);
    StartTargets();
    if (Player* player = lv->GetPlayer(); player && controlCameraTransform)
        controlCameraTransform->SetPositionAndRotation(player->node().Position(), player->node().Rotation());
    started_.value = true;
}

void SandboxDriver::Update() {
    const float dt = engine::Time::deltaTime();
    if (threadPool_.value) threadPool_.value->Wait();
    if (Level* lv = level.Get(); lv && started_.value)
        LevelDriver::Frame(DriverParts(*lv), dt, [&] { ReportProgress(); });
    if (soundManager) soundManager->ManualUpdate(engine::Time::unscaledDeltaTime());
}

void SandboxDriver::FixedUpdate() {
    const float dt = engine::Time::fixedDeltaTime();
    Level* lv = level.Get();
    if (!lv || !started_.value || !lv->GetNode()->ActiveInHierarchy()) return;

    UpdateControlSettings();
    LevelDriver::FixedStep(DriverParts(*lv), dt, &controlSettings_.value, [&] {
        StepTargets(dt);
        // The camera rides on the player, as in a level's normal play.
        if (Player* player = lv->GetPlayer(); player && controlCameraTransform)
            controlCameraTransform->SetPositionAndRotation(player->node().Position(),
                                                           player->node().Rotation());
    });
}

LevelDriverParts SandboxDriver::DriverParts(Level& lv) const {
    LevelDriverParts p;
    p.level = &lv;
    p.bulletManager = bulletManager.Get();
    p.particleRenderer = particleRenderer.Get();
    p.viewProjector = viewProjector.Get();
    p.threadPool = threadPool_.value.get();
    p.inputHandler = inputHandler.Get();
    p.pointerState = pointerState_.value.get();
    p.scene = node().GetScene();
    return p;
}

// Logs the final aim in degrees. Heading is measured from +z towards +x, so a forward of (1, 0, 0)
// gives 90; pitch is positive when looking up.
void SandboxDriver::OnDestroy() {
    if (threadPool_.value) threadPool_.value->Wait();
    Level* lv = level.Get();
    Player* player = lv ? lv->GetPlayer() : nullptr;
    if (!player || !started_.value) return;
    const engine::Vector3 f = player->node().Forward();
    const float heading = std::atan2(f.x, f.z) * 57.29578f;
    // Rounding can push a unit vector's y slightly past 1, where asin returns NaN; the clamp
    // prevents that.
    const float pitch = std::asin(std::fmax(-1.0f, std::fmin(1.0f, f.y))) * 57.29578f;
    engine::Log::Info("Sandbox: aim heading=" + engine::Format::F(heading, 1) +
                      " pitch=" + engine::Format::F(pitch, 1));
}

void SandboxDriver::OnPointerDown(engine::PointerEventData& eventData) {
    // A press may arrive before Start has made the pointer state, and is then dropped.
    if (!pointerState_.value || !inputHandler) return;
    pointerState_.value->OnDown(eventData.pointerId, inputHandler->ScreenPosition(),
                                inputHandler->NormalizedScreenPosition());
}

void SandboxDriver::OnPointerUp(engine::PointerEventData& eventData) {
    if (pointerState_.value) pointerState_.value->OnUp(eventData.pointerId);
}

void SandboxDriver::PlaySe(const std::string& name, float volume, bool loop, bool stopSame, float pitch,
                           float delay) {
    if (soundManager) soundManager->PlaySe(name, volume, loop, stopSame, pitch, delay);
}

float SandboxDriver::ProjectedFovYRadian() const {
    // The projector gives half the angle, hence the doubling. Without one the result is 2 * 0.5 =
    // 1 radian, about 57 degrees.
    return 2 * (viewProjector ? viewProjector->CalcMaxOutputHalfFieldOfViewYRadian() : 0.5f);
}

void SandboxDriver::UpdateControlSettings() {
    PlayerControlSettings& cs = controlSettings_.value;
    // A sensitivity of 50 becomes a factor of 0.5, or -0.5 when dragging is reversed.
    cs.dragFactor = controls.dragSensitivity * 0.01f * (controls.dragReversed ? -1.0f : 1.0f);
    cs.tapRotationSpeed = 0;
    cs.fireOnUp = controls.fireOnUp;
    cs.forceLockOnPointEnabled = controls.lockOnPoint;
}

void SandboxDriver::StartTargets() {
    std::vector<TestTarget*> found;
    // Uses level unchecked: Start has already returned if there is none.
    level->node().GetComponentsInChildren(found);
    targets_.value.assign(found.begin(), found.end());
    for (auto& t : targets_.value) t->ManualStart();
}

void SandboxDriver::StepTargets(float dt) {
    for (auto& t : targets_.value)
        if (TestTarget* target = t.Get()) target->ManualFixedUpdate(dt);
}

void SandboxDriver::ReportProgress() {
    Player* player = level ? level->GetPlayer() : nullptr;
    const bool has = player && player->HasTarget();
    // Logs only when the lock changes; a missing player counts as having no target.
    if (has != hadTarget_.value) engine::Log::Info(has ? "Sandbox: locked on" : "Sandbox: target lost");
    hadTarget_.value = has;
    // One line for the first shot: someone watching the log (or a test) knows the cannons work.
    if (!firstShotLogged_.value && bulletManager && bulletManager->ShotCount() > 0) {
        engine::Log::Info("Sandbox: first shot");
        firstShotLogged_.value = true;
    }
}
