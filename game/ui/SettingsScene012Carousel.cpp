// The carousel: drags move its goal, a spring pulls it onto the centred cannon, it bounces off its
// ends, and taps either scroll to a neighbour or close the scene.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/physics/Collider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Node.h"
#include "game/combat/DummyPlayer.h"
#include "game/ui/CannonLevelsView.h"
#include "game/ui/SettingsScene012.h"
#include "kit/input/FullScreenInputHandler.h"

void SettingsScene012::StepCarousel(float dt) {
    engine::Node* root = cannonsRoot.Get();
    if (!root) return;
    engine::Vector3 local = root->LocalPosition();
    float x = local.x;
    float accel = activeAdjust * (-cannonInterval * static_cast<float>(activePlayerIndex_) - x);
    if (moveControllerEnabled_ && moveController_) accel += moveController_->Update(x, moveGoal_, dt);
    moveVelocity_ = accel * dt + moveVelocity_ * (1 - std::clamp(moveDrag * dt, 0.0f, 1.0f));
    float next = x + moveVelocity_ * dt;
    if (next < moveMin_ || next > moveMax_) {
        next = next < moveMin_ ? moveMin_ : moveMax_;
        moveVelocity_ = -moveVelocity_ * moveReflection;
    }
    local.x = next;
    root->SetLocalPosition(local);

    for (engine::Ref<DummyPlayer>& p : players_)
        if (DummyPlayer* d = p.Get()) d->ManualFixedUpdate(dt, bulletManager.Get(), nullptr);
    SetActivePlayer(NearestEntry(next));

    std::string name = ActiveCannonName();
    if (!activePlayer_) {
        if (cannonLevelsView) cannonLevelsView->Hide();
    } else if (name != previousActiveName_) {
        ShowUpgradePanelFor(mode_ == Mode::Settings ? name : std::string());
    }
    previousActiveName_ = name;
}

int32_t SettingsScene012::NearestEntry(float x) const {
    int32_t best = -1;
    float bestDistance = std::numeric_limits<float>::max();
    for (int i = 0; i < EntryCount(); ++i) {
        float d = std::fabs(x + cannonInterval * static_cast<float>(i));
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

DummyPlayer* SettingsScene012::ShooterUnder(const engine::PointerEventData& eventData) {
    engine::Camera* cam = camera.Get();
    if (!cam) return nullptr;
    return Raycast<DummyPlayer>(eventData, *cam, engine::PhysicsWorld::kUnlimited, 1u << engine::Layers::kUI);
}

void SettingsScene012::OnPointerDown(engine::PointerEventData& eventData) {
    pointerDown_ = true;
    if (inputHandler_) prevPointer_ = inputHandler_->NormalizedScreenPosition();
    dragging_ = false;
    moveControllerEnabled_ = true;
    downPlayer_ = ShooterUnder(eventData);
    if (moveController_) moveController_->Reset();
    moveGoal_ = CarouselX();
}

void SettingsScene012::OnBeginDrag(engine::PointerEventData& eventData) {
    // Buttons take the press but not the drag, which comes up to us without a press of our own:
    // a drag that starts on a button still scrolls the carousel.
    if (!pointerDown_) {
        dragFromButton_ = true;
        OnBeginDragButton(eventData);
        return;
    }
    dragging_ = true;
}

void SettingsScene012::OnEndDrag(engine::PointerEventData& eventData) {
    if (!dragFromButton_) return;
    dragFromButton_ = false;
    OnEndDragButton(eventData);
}

void SettingsScene012::OnPointerUp(engine::PointerEventData&) {
    if (dragging_) {
        // Let go: the carousel coasts and the spring settles it on the nearest cannon.
        moveControllerEnabled_ = false;
        if (moveController_) moveController_->Reset();
    } else if (DummyPlayer* tapped = downPlayer_.Get(); tapped && tapped != activePlayer_.Get()) {
        moveGoal_ = -tapped->node().LocalPosition().x;
    } else {
        end_ = true;
    }
    pointerDown_ = dragging_ = false;
}

void SettingsScene012::OnBeginDragButton(engine::PointerEventData& eventData) {
    OnPointerDown(eventData);
    dragging_ = true;
}

void SettingsScene012::OnEndDragButton(engine::PointerEventData& eventData) {
    OnPointerUp(eventData);
}
