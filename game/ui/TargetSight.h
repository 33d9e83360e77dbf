#pragma once
// The aiming reticle: its gauge shows the charge still missing, its colour whether a target is
// locked on (green) or not (red), glowing brighter once fully charged.
#include <memory>

#include "engine/render/Material.h"
#include "engine/scene/Node.h"
#include "engine/ui/UiImage.h"

class TargetSight : public engine::Component {
    ENGINE_COMPONENT(TargetSight)

    engine::Ref<engine::UiImage> baseImage;  // the reticle; its material has "_Color" and "_ColorMultiplier"
    engine::Ref<engine::UiImage> gauge;      // filled image: 1 - charge

    void Fields(engine::FieldVisitor& v) override {
        Component::Fields(v);
        Visit(v, "baseImage", baseImage);
        Visit(v, "gauge", gauge);
    }

    static constexpr engine::Color kLockedColor{0.01f, 1, 0.01f, 1};
    static constexpr engine::Color kSearchingColor{1, 0.01f, 0.01f, 1};
    static constexpr float kChargedMultiplier = 8;
    static constexpr float kChargingMultiplier = 2;

    void ManualStart(float scale);
    void ManualUpdate(float energyRatio, bool lockingOn);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // The sight's radius as a share of the canvas height (0 when either is missing).
    float GetTargetSigntRadiusNormalizedByHeight(float canvasHeight) const;

    // The private copy of the reticle's material (null before ManualStart).
    engine::Material* MaterialCopy() const { return materialCopy_.value.get(); }

private:
    void SetVisible(bool on);

    engine::RuntimeOnly<std::shared_ptr<engine::Material>> materialCopy_;
};
