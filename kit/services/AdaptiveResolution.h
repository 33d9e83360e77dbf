#pragma once
// The adaptive resolution of the system service: the rendering resolution as a rendering dpi over
// the physical screen, a quality asset chosen to fit the rendered size, and one step up or down per
// measured level through shadow cascades, anti-aliasing samples and the dpi, remembered in the
// service's record. The chosen asset becomes the renderer's quality settings.
#include <optional>
#include <string>

#include "kit/services/IAdaptiveResolution.h"

namespace engine {
struct QualitySettings;
}

namespace Orvell::HyperCasual {

class SystemService;

class AdaptiveResolution final : public IAdaptiveResolution {
public:
    explicit AdaptiveResolution(SystemService& service) : service_(service) {}

    float UpdateResolution(float dpi, int msaa, bool shadowCascadeEnabled) override;
    void TryChangeResolution(double avgFrameTimeMs) override;
    void UpdateShadowDistance() override;

    void UpResolution(float& dpi, int& msaa, bool& shadowCascadeEnabled) const;
    void DownResolution(float& dpi, int& msaa, bool& shadowCascadeEnabled) const;
    void TryUpdateResolution(float newDpi, int newMsaa, bool newShadowCascadeEnabled, float fps);
    static int RoundUp4(int x) { return (x + 3) & ~3; }

    // The asset in effect (none before the first UpdateResolution or without assets).
    std::optional<int> ActiveAssetIndex() const { return active_; }
    int RenderWidth() const { return renderWidth_; }
    int RenderHeight() const { return renderHeight_; }

private:
    void Activate(const engine::QualitySettings& asset) const;

    SystemService& service_;
    std::optional<int> active_;
    int renderWidth_ = 0;
    int renderHeight_ = 0;
    bool badScreenLogged_ = false;
};

}  // namespace Orvell::HyperCasual
