/*
 * Animates the banner by easing scale and alpha towards their targets. Show sets the starting
 * state and ManualUpdate advances it; progress lives in the node scales and the glow's colour, so
 * no timer is kept. Stepping stops while the main image is disabled.
 */
#include "game/ui/LevelComplete.h"

#include <cmath>

#include "engine/core/Time.h"

namespace Orvell::HyperCasual {

namespace {

void SetUniformScale(engine::UiImage& image, float s) {
    image.node().SetLocalScale({s, s, s});
}

}  // namespace

void LevelComplete::Update() {
    if (autoUpdate) ManualUpdate(engine::Time::deltaTime());
}

void LevelComplete::Show() {
    if (main) {
        main->enabled = true;
        main->color = engine::Color::White();
    }
    if (back) back->color = engine::Color::White();
    if (animationEnabled) {
        if (main) SetUniformScale(*main, 0);
        if (back) {
            SetUniformScale(*back, 0);
            back->enabled = true;
        }
    } else {
        if (back) back->enabled = false;
        if (main) SetUniformScale(*main, 1);
    }
}

void LevelComplete::Hide() {
    if (main) main->enabled = false;
    if (back) back->enabled = false;
}

void LevelComplete::ManualUpdate(float deltaTime) {
    if (!main || !main->enabled || !animationEnabled) return;
    float s = main->node().LocalScale().x;
    // Exponential easing covers the same share of the remaining gap per unit of time at any frame
    // rate and does not overshoot: at speed 16, 0.05 s covers 1 - e^-0.8, so scale 0 becomes about
    // 0.55.
    SetUniformScale(*main, s + (1 - s) * (1 - std::exp(-mainScaleSpeed * deltaTime)));
    if (back) {
        float b = back->node().LocalScale().x;
        SetUniformScale(*back, b + (backMaxScale - b) * (1 - std::exp(-backScaleSpeed * deltaTime)));
        float a = back->color.a;
        back->color = {1, 1, 1, a - a * (1 - std::exp(-backAlphaDecaySpeed * deltaTime))};
    }
}

}  // namespace Orvell::HyperCasual
