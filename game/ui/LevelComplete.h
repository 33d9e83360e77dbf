#pragma once
// The level-complete banner: it pops to full size while a glow behind it grows past it and fades.
// With autoUpdate it also steps itself every frame.
#include "engine/scene/Node.h"
#include "engine/ui/UiImage.h"

namespace Orvell::HyperCasual {

class LevelComplete : public engine::Behaviour {
    ENGINE_COMPONENT(LevelComplete)

    bool autoUpdate = true;
    bool animationEnabled = true;
    float mainScaleSpeed = 16;
    float backScaleSpeed = 12;
    float backMaxScale = 1.2f;
    float backAlphaDecaySpeed = 4;
    engine::Ref<engine::UiImage> back;  // the glow behind the banner
    engine::Ref<engine::UiImage> main;  // the banner

    void Fields(engine::FieldVisitor& v) override {
        Component::Fields(v);
        Visit(v, "autoUpdate", autoUpdate);
        Visit(v, "animationEnabled", animationEnabled);
        Visit(v, "mainScaleSpeed", mainScaleSpeed);
        Visit(v, "backScaleSpeed", backScaleSpeed);
        Visit(v, "backMaxScale", backMaxScale);
        Visit(v, "backAlphaDecaySpeed", backAlphaDecaySpeed);
        Visit(v, "back", back);
        Visit(v, "main", main);
    }

    void Start() override { Hide(); }
    void Update() override;

    void Show();
    void Hide();
    void ManualUpdate(float deltaTime);
    void SetEnableAnimation(bool on) { animationEnabled = on; }
    bool Shown() const { return main && main->enabled; }
};

}  // namespace Orvell::HyperCasual
