#pragma once
// An on-screen readout of the smoothed frame rate, the frame rate of the spikes, the screen size
// and the rendering dpi. Gets the engine's per-frame call.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/ui/Text.h"

namespace Orvell::HyperCasual {

class SystemService;

class FpsView final : public engine::Behaviour {
    ENGINE_COMPONENT(FpsView)
public:
    static constexpr const char* kTemplatePath = "Orvell/Prefabs/FpsView";

    void Fields(engine::FieldVisitor& v) override;
    void Update() override;

    void Show(SystemService* systemService);
    void Hide();
    // One frame of dt seconds (what Update does with the unscaled frame step).
    void Step(float dt);
    float AverageFps() const;
    float SpikeFps() const;

    engine::Ref<engine::Text> text;
    float spikePower = 8;
    float interpolation = 0.05f;

private:
    SystemService* systemService_ = nullptr;
    float frameTime_ = 1.0f / 60;
    float frameTimePowered_ = 0;
};

}  // namespace Orvell::HyperCasual
