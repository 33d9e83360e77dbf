#pragma once
// The adaptive resolution as the hub drives it: apply the stored setting at start, make one decision
// per measured level, reapply the shadow distance. Until it exists, FixedResolution stands in: it
// applies nothing and decides nothing.
namespace Orvell::HyperCasual {

class IAdaptiveResolution {
public:
    virtual ~IAdaptiveResolution() = default;
    // Applies a setting to the renderer; returns the rendering dpi actually in effect.
    virtual float UpdateResolution(float dpi, int msaa, bool shadowCascadeEnabled) = 0;
    // One decision from the last level's average frame time in milliseconds.
    virtual void TryChangeResolution(double avgFrameTimeMs) = 0;
    virtual void UpdateShadowDistance() = 0;
};

class FixedResolution final : public IAdaptiveResolution {
public:
    float UpdateResolution(float dpi, int, bool) override { return dpi; }
    void TryChangeResolution(double) override {}
    void UpdateShadowDistance() override {}
};

}  // namespace Orvell::HyperCasual
