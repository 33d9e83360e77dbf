// The per-frame and fixed-step orders, and the pointer events that feed the player.
#include "game/combat/LevelDriver.h"
#include "game/config/AbTests.h"
#include "game/flow/Main.h"
#include "game/ui/SettingsScene012.h"
#include "kit/input/PointerState.h"
#include "kit/rendering/ViewProjector.h"
#include "kit/services/SystemService.h"
#include "kit/threading/SimpleThreadPool.h"

void Main::Update() {
    float dt = engine::Time::deltaTime();
    double t0 = LevelDriverSplit::Now();
    if (threadPool_) threadPool_->Wait();
    split_.particles += LevelDriverSplit::Now() - t0;
    Level* level = level_.Get();
    if (settingsScene_ && settingsScene_->Visible()) {
        // The showroom takes the screen; the level stays frozen behind it.
        settingsScene_->ManualUpdate(dt, systemService && systemService->RewardedReady());
        if (particleRenderer) particleRenderer->Hide();
    } else if (level && level->GetNode()->ActiveInHierarchy()) {
        LevelDriver::Frame(DriverParts(*level), dt, [&] {
            Player* player = level->GetPlayer();
            bool manual = abTests_->FireOnUp() || abTests_->ManualFireEnabled() || levelTable_->manualFire;
            float energy = manual && player ? player->GetCannonEnergyRatio() : 1.0f;
            if (mainUi) mainUi->ManualUpdate(dt, energy, player && player->HasTarget());
        });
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

    controlSettings_.dragFactor =
        abTests_->DragSensitivity() * 0.01f * (abTests_->DragReversed() ? -1.0f : 1.0f);
    controlSettings_.tapRotationSpeed = abTests_->TapRotation();
    controlSettings_.fireOnUp =
        abTests_->FireOnUp() || abTests_->ManualFireEnabled() || levelTable_->manualFire;
    controlSettings_.forceLockOnPointEnabled = abTests_->LockOnPointEnabled() || levelTable_->lockOnPoint;

    LevelDriver::FixedStep(DriverParts(*level), dt, &controlSettings_, [&] {
        if (level->GetPlayer()) UpdateControlCamera(dt);
    });
}

LevelDriverParts Main::DriverParts(Level& level) {
    LevelDriverParts p;
    p.level = &level;
    p.bulletManager = bulletManager.Get();
    p.particleRenderer = particleRenderer.Get();
    p.viewProjector = viewProjector.Get();
    p.threadPool = threadPool_.get();
    p.inputHandler = inputHandler.Get();
    p.pointerState = pointerState_.get();
    p.scene = node().GetScene();
    p.split = &split_;
    return p;
}

void Main::OnPointerDown(engine::PointerEventData& eventData) {
    if (!pointerState_ || !inputHandler) return;
    pointerState_->OnDown(eventData.pointerId, inputHandler->ScreenPosition(),
                          inputHandler->NormalizedScreenPosition());
}

void Main::OnPointerUp(engine::PointerEventData& eventData) {
    if (pointerState_) pointerState_->OnUp(eventData.pointerId);
}
