/*
 * Smooths the frame time in two running averages, a plain one and one of its spikePower-th power,
 * and prints their inverses as frame rates. Update feeds Step the unscaled step, so stopped game
 * time doesn't disturb the readout. Hide only disables the text; the averages keep running.
 */
#include "kit/services/FpsView.h"

#include <cmath>

#include "engine/core/Format.h"
#include "engine/core/Time.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Text.h"
#include "kit/services/SystemService.h"

namespace Orvell::HyperCasual {

void FpsView::Fields(engine::FieldVisitor& v) {
    Behaviour::Fields(v);
    Visit(v, "text", text);
    Visit(v, "spikePower", spikePower);
    Visit(v, "interpolation", interpolation);
}

void FpsView::Show(SystemService* systemService) {
    systemService_ = systemService;
    if (engine::Text* t = text.Get()) t->enabled = true;
}

void FpsView::Hide() {
    if (engine::Text* t = text.Get()) t->enabled = false;
}

float FpsView::AverageFps() const {
    return 1 / frameTime_;
}

float FpsView::SpikeFps() const {
    // Raising to a power lets long frames dominate: at spikePower 8, a doubled frame time weighs
    // 256 times as much.
    return 1 / std::pow(frameTimePowered_, 1 / spikePower);
}

void FpsView::Step(float dt) {
    // Zero means not seeded yet; both averages then start from the same frame time.
    if (frameTimePowered_ == 0) frameTimePowered_ = std::pow(frameTime_, spikePower);
    frameTime_ += (dt - frameTime_) * interpolation;
    frameTimePowered_ += (std::pow(dt, spikePower) - frameTimePowered_) * interpolation;
    engine::Text* t = text.Get();
    if (!t || !t->enabled) return;
    using engine::Format::F;
    t->text = "AVG: " + F(AverageFps(), 1) + "\nSPK: " + F(SpikeFps(), 1) + "\n" +
              F(engine::Screen::width(), 0) + "x" + F(engine::Screen::height(), 0) +
              "\ndpi: " + engine::Format::Str(systemService_ ? systemService_->ScreenDpi() : 0.0f);
}

void FpsView::Update() {
    Step(engine::Time::unscaledDeltaTime());
}

}  // namespace Orvell::HyperCasual
