/*
 * Drives the reticle from a charge ratio and a lock flag, and reports its radius relative to a
 * canvas. ManualStart has to come first: it creates the private material that ManualUpdate
 * recolours, and until then ManualUpdate can move only the gauge.
 */
#include "game/ui/TargetSight.h"

#include "engine/core/Log.h"
#include "engine/ui/RectTransform.h"

void TargetSight::ManualStart(float scale) {
    engine::UiImage* reticle = baseImage.Get();
    if (!reticle) {
        engine::Log::Error("TargetSight: baseImage names no image");
        return;
    }
    // Colour changes go to a copy so the shared material (and other sights) keep theirs.
    if (reticle->material) {
        materialCopy_.value = std::make_shared<engine::Material>(*reticle->material.Get());
    } else {
        engine::Log::Error("TargetSight: baseImage has no material; using the reticle shader");
        materialCopy_.value = std::make_shared<engine::Material>("reticle", "Reticle");
    }
    reticle->material.Set(materialCopy_.value);
    reticle->node().SetLocalScale({scale, scale, 1});
    ManualUpdate(1, false);  // makes both properties exist before the first frame
}

void TargetSight::ManualUpdate(float energyRatio, bool lockingOn) {
    // A charge of 0.25 leaves the gauge 0.75 full; at 1 it is empty.
    if (engine::UiImage* g = gauge.Get()) g->fillAmount = 1 - energyRatio;
    if (engine::Material* m = materialCopy_.value.get()) {
        m->SetColor("_Color", lockingOn ? kLockedColor : kSearchingColor);
        m->SetFloat("_ColorMultiplier", energyRatio >= 1 ? kChargedMultiplier : kChargingMultiplier);
    }
}

void TargetSight::SetVisible(bool on) {
    if (baseImage) baseImage->enabled = on;
    if (gauge) gauge->enabled = on;
}

float TargetSight::GetTargetSigntRadiusNormalizedByHeight(float canvasHeight) const {
    const engine::UiImage* reticle = baseImage.Get();
    // Written as a negated comparison so that NaN is refused along with zero and negative heights.
    if (!reticle || !(canvasHeight > 0)) return 0;
    const auto* rt = reticle->GetComponent<engine::RectTransform>();
    if (!rt) return 0;
    // Half the scaled height is the radius: height 200 at scale 1.5 on a canvas of 1000 gives
    // 0.15.
    return rt->GetRect().height * reticle->node().LocalScale().y * 0.5f / canvasHeight;
}
