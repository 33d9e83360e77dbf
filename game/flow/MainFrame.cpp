// The per-frame and fixed-step orders, and the pointer events that feed the player.
#include <chrono>

#include "engine/physics/PhysicsWorld.h"
#include "game/config/AbTests.h"
#include "game/flow/Main.h"
#include "game/ui/SettingsScene012.h"
#include "kit/input/PointerState.h"
#include "kit/rendering/ViewProjector.h"
#include "kit/services/SystemService.h"
#include "kit/threading/SimpleThreadPool.h"

namespace {
// Seconds on a steady clock: reading it costs a few nanoseconds and allocates nothing.
double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

void Main::Update() {
    float dt = engine::Time::deltaTime();
    double t0 = Now();
    if (threadPool_) threadPool_->Wait();
    split_.particles += Now() - t0;
    Level* level = level_.Get();
    if (settingsScene_ && settingsScene_->Visible()) {
        // The showroom takes the screen; the level stays frozen behind it.
        settingsScene_->ManualUpdate(dt, systemService && systemService->RewardedReady());
        if (particleRenderer) particleRenderer->Hide();
    } else if (level && level->GetNode()->ActiveInHierarchy()) {
        if (particleRenderer) {
            particleRenderer->Show();
            t0 = Now();
            particleRenderer->ManualUpdate(dt, threadPool_.get());
            split_.particles += Now() - t0;
        }
        if (bulletManager) bulletManager->ManualUpdate(dt);
        level->ManualUpdate(dt);
        Player* player = level->GetPlayer();
        bool manual = abTests_->FireOnUp() || abTests_->ManualFireEnabled() || levelTable_->manualFire;
        float energy = manual && player ? player->GetCannonEnergyRatio() : 1.0f;
        if (mainUi) mainUi->ManualUpdate(dt, energy, player && player->HasTarget());
        if (viewProjector) viewProjector->ManualUpdate();
    }
    if (soundManager) soundManager->ManualUpdate(engine::Time::unscaledDeltaTime());
    Orvell::HyperCasual::SystemService* service = systemService.Get();
    if (service && service->InterstitialReady() && levelTable_->NeedsRewarded(saveData_))
        service->LoadRewarded();
    lastSplit_ = split_;
    split_ = {};
}

void Main::FixedUpdate() {
    float dt = engine::Time::fixedDeltaTime();
    // The particle job queued last frame may still run here: emissions from fixed-step code are
    // recorded by the particle renderer and applied after the next frame's wait.
    if (settingsScene_ && settingsScene_->Visible()) {
        settingsScene_->ManualFixedUpdate(dt);  // it steps its own world; the main world stays put
        return;
    }
    Level* level = level_.Get();
    if (!level || !level->GetNode()->ActiveInHierarchy()) return;

    const double t0 = Now();
    if (inputHandler) pointerState_->UpdatePositions(*inputHandler);
    if (bulletManager) bulletManager->ManualFixedUpdate(dt);

    controlSettings_.dragFactor =
        abTests_->DragSensitivity() * 0.01f * (abTests_->DragReversed() ? -1.0f : 1.0f);
    controlSettings_.tapRotationSpeed = abTests_->TapRotation();
    controlSettings_.fireOnUp =
        abTests_->FireOnUp() || abTests_->ManualFireEnabled() || levelTable_->manualFire;
    controlSettings_.forceLockOnPointEnabled = abTests_->LockOnPointEnabled() || levelTable_->lockOnPoint;

    float halfFov = viewProjector ? viewProjector->CalcMaxOutputHalfFieldOfViewYRadian() : 0.5f;
    level->ManualFixedUpdate(dt, pointerState_.get(), 2 * halfFov, &controlSettings_, bulletManager.Get(),
                             particleRenderer.Get());

    if (level->GetPlayer()) UpdateControlCamera(dt);
    if (viewProjector) viewProjector->ManualFixedUpdate();

    const double t1 = Now();
    split_.game += t1 - t0;
    if (auto* world = node().GetScene()->GetSystem<engine::PhysicsWorld>()) world->Step(dt);
    split_.physics += Now() - t1;
}

void Main::OnPointerDown(engine::PointerEventData& eventData) {
    if (!pointerState_ || !inputHandler) return;
    pointerState_->OnDown(eventData.pointerId, inputHandler->ScreenPosition(),
                          inputHandler->NormalizedScreenPosition());
}

void Main::OnPointerUp(engine::PointerEventData& eventData) {
    if (pointerState_) pointerState_->OnUp(eventData.pointerId);
}
