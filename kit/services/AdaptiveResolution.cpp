/*
 * Turns a rendering dpi, a sample count and a cascade switch into a render size and a quality
 * asset, and moves those three values a step at a time according to the measured frame rate.
 * TryChangeResolution picks the direction by comparing the new rate with the one kept in the
 * service's saveData_, then TryUpdateResolution applies the result through UpdateResolution and
 * saves it. UpdateResolution must have run with at least one asset before UpdateShadowDistance has
 * any effect, because it sets active_. The assets belong to the service's settings and are edited
 * in place, then copied to the renderer.
 */
#include "kit/services/AdaptiveResolution.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/platform/Screen.h"
#include "engine/render/QualitySettings.h"
#include "kit/services/ServiceContext.h"
#include "kit/services/SystemService.h"

namespace Orvell::HyperCasual {

using engine::Log;
using engine::Format::Str;

namespace {
// Scaling both sides by this factor halves the pixel count, so a dpi below physicalDpi_ times this
// renders fewer than half of the screen's pixels.
constexpr float kInverseSqrt2 = 0.70710677f;
}

// Copies the asset over the context's quality settings; later edits to the asset do not reach the
// renderer until this is called again. Without a context or a quality target it does nothing.
void AdaptiveResolution::Activate(const engine::QualitySettings& asset) const {
    if (engine::QualitySettings* target = service_.context_ ? service_.context_->quality : nullptr)
        *target = asset;
}

// Applies the three values and returns the dpi really in effect, which differs from the request
// when the minimum side or the physical size takes over. Callers store the returned value, not the
// one they asked for.
float AdaptiveResolution::UpdateResolution(float dpi, int msaa, bool shadowCascadeEnabled) {
    const auto& settings = service_.resolutionSettings;
    const float W = static_cast<float>(service_.physicalWidth_);
    const float H = static_cast<float>(service_.physicalHeight_);
    const float physicalDpi = service_.physicalDpi_;
    // The negated form also rejects a NaN dpi. The request is then returned unchanged, and the
    // flag limits the error to one per object.
    if (!(W > 0 && H > 0 && physicalDpi > 0)) {
        if (!badScreenLogged_)
            Log::Error("SetReso: no screen facts (" + Str(W) + "x" + Str(H) + " dpi=" + Str(physicalDpi) +
                       "); the resolution is left as it is");
        badScreenLogged_ = true;
        return dpi;
    }

    // The diagonal in inches times the dpi over the diagonal in pixels is just dpi / physicalDpi;
    // the short form keeps exact ratios exact, so render sizes do not gain a stray 4 pixels.
    float scale = dpi / physicalDpi;
    float w = scale * W, h = scale * H;
    const float minVmin = static_cast<float>(settings.minVmin);
    // Keeps the shorter side at minVmin or more. With a 1080x2400 screen, scale 0.5 and minVmin
    // 720, the 540x1200 size becomes scale 720/1080, so 720x1600.
    if (std::min(w, h) < minVmin) {
        scale = w < h ? minVmin / W : minVmin / H;
        w = scale * W;
        h = scale * H;
    }
    // Taken before the cap below, so a dpi above the physical one selects its asset by the
    // uncapped size.
    const float maxSide = std::max(w, h);
    scale = std::min(scale, 1.0f);

    auto& assets = service_.resolutionSettings.renderPipelineAssets;
    // Looks for the smallest shadow resolution strictly above the longer side. With assets of
    // 1024, 2048 and 4096, a side of 1800 takes 2048 and a side of 2048 takes 4096. index stays -1
    // when none is large enough, and the log line below shows that.
    int index = -1;
    int chosen = -1;
    for (size_t i = 0; i < assets.size(); ++i) {
        const float size = static_cast<float>(assets[i].shadowResolution);
        if (size > maxSide && (index < 0 || assets[i].shadowResolution < assets[index].shadowResolution))
            index = static_cast<int>(i);
    }
    chosen = index;
    // Nothing exceeds the longer side, so the largest asset is used; chosen stays -1 only when
    // there are no assets.
    if (chosen < 0) {
        for (size_t i = 0; i < assets.size(); ++i)
            if (chosen < 0 || assets[i].shadowResolution > assets[chosen].shadowResolution)
                chosen = static_cast<int>(i);
    }

    const int samples = (msaa == 1 || msaa == 2 || msaa == 4) ? msaa : 1;
    // Both sides are rounded up to a multiple of 4: 810 becomes 812, while 1800 stays.
    const int renderWidth = RoundUp4(static_cast<int>(std::ceil(scale * W)));
    const int renderHeight = RoundUp4(static_cast<int>(std::ceil(scale * H)));

    if (chosen < 0) {
        // A scene without quality assets is a setup fault; the game still runs at this size.
        Log::Exception("解像度がありえない: " + Str(maxSide));
    } else {
        engine::QualitySettings& asset = assets[static_cast<size_t>(chosen)];
        asset.antiAliasing = samples;
        asset.shadowCascades = shadowCascadeEnabled ? 2 : 1;
        asset.shadowDistance = service_.shadowDistanceOverride_ > 0
                                   ? service_.shadowDistanceOverride_
                                   : settings.GetShadowDistance(shadowCascadeEnabled);
    }

    Log::Info("SetReso: " + std::to_string(renderWidth) + "x" + std::to_string(renderHeight) +
              " physicalDpi=" + Str(physicalDpi) + " settingDpi=" + Str(dpi) + " " + Str(W) + "x" + Str(H) +
              " scale=" + Str(scale) + " shadow=" +
              (chosen < 0 ? std::string("none") : std::to_string(assets[chosen].shadowResolution)) +
              " msaa=" + std::to_string(samples) + " index=" + std::to_string(index) +
              " cascadeS=" + engine::Format::Bool(shadowCascadeEnabled));

    engine::Screen::SetResolution(renderWidth, renderHeight, true);
    renderWidth_ = renderWidth;
    renderHeight_ = renderHeight;
    if (chosen >= 0) {
        engine::QualitySettings& asset = assets[static_cast<size_t>(chosen)];
        asset.renderScale = 1;
        active_ = chosen;
        Activate(asset);
    }
    // With the scale capped at 1 this is exactly physicalDpi, which lets UpResolution see that the
    // dpi is used up and go on to the samples.
    return physicalDpi * scale;
}

// One step up: the dpi first, then the samples (1, 2, 4), then cascades if the scene settings
// allow them. With everything at its top the values stay as they are, and TryUpdateResolution then
// does nothing.
void AdaptiveResolution::UpResolution(float& dpi, int& msaa, bool& cascade) const {
    if (dpi < service_.physicalDpi_)
        dpi *= 1.1f;
    else if (msaa <= 3)
        msaa *= 2;
    else if (!cascade && service_.resolutionSettings.shadowCascadeEnabled)
        cascade = true;
}

// Undoes quality in the reverse order: cascades, samples, then dpi. An up step followed by a down
// step leaves 0.99 of the old dpi, not the same value.
void AdaptiveResolution::DownResolution(float& dpi, int& msaa, bool& cascade) const {
    if (cascade)
        cascade = false;
    else if (msaa < 2)
        dpi *= 0.9f;
    else
        msaa /= 2;
}

void AdaptiveResolution::TryChangeResolution(double avgFrameTime) {
    if (!(avgFrameTime > 0)) return;
    auto& data = service_.saveData_;
    const auto& settings = service_.resolutionSettings;
    const float fps = static_cast<float>(1000.0 / avgFrameTime);
    float dpi = data.renderDpi;
    int msaa = data.msaa;
    bool cascade = data.shadowCascadeEnabled;
    Log::Info("TryChangeResolution fps=" + Str(fps) + " <- " + Str(data.prevFps) + " dpi=" + Str(dpi) +
              " <- " + Str(data.prevRenderDpi));
    const float refreshRate =
        static_cast<float>(service_.context_ ? service_.context_->display.refreshRate : 60);

    if (fps >= settings.highFpsRatioThreshold * refreshRate) {
        UpResolution(dpi, msaa, cascade);
        // A second step while still under half the pixels: with a physical dpi of 400 the limit is
        // about 283, so 200 goes to 220 and then 242, while 260 stops at 286.
        if (dpi < service_.physicalDpi_ * kInverseSqrt2) UpResolution(dpi, msaa, cascade);
    } else {
        // The first measurement has no history, so the refresh rate and the current dpi stand in
        // for it.
        if (data.prevFps <= 0) data.prevFps = refreshRate;
        if (data.prevRenderDpi <= 0) data.prevRenderDpi = data.renderDpi;
        // Compared as whole numbers, so a difference within the same integer counts as an
        // unchanged dpi.
        const int current = static_cast<int>(data.renderDpi);
        const int previous = static_cast<int>(data.prevRenderDpi);
        if (current < previous) {
            // The last step lowered the dpi: keep going only if it won the premium.
            if (fps - settings.resolutionPremium <= data.prevFps)
                UpResolution(dpi, msaa, cascade);
            else
                DownResolution(dpi, msaa, cascade);
        } else {
            // After a raised dpi, a loss smaller than the premium is accepted. With a premium of 5
            // and a previous 40 fps, 37 counts as 42 and goes up again, while 34 counts as 39 and
            // goes down. With an unchanged dpi the rate must strictly beat the previous one.
            const float gain = current > previous ? fps + settings.resolutionPremium : fps;
            if (gain > data.prevFps) {
                UpResolution(dpi, msaa, cascade);
            } else {
                DownResolution(dpi, msaa, cascade);
                if (fps < settings.lowFpsRatioThreshold * refreshRate) DownResolution(dpi, msaa, cascade);
            }
        }
    }

    // The history must be written before the call below, which overwrites renderDpi and saves the
    // record.
    data.prevFps = fps;
    data.prevRenderDpi = data.renderDpi;
    TryUpdateResolution(dpi, msaa, cascade, fps);
}

void AdaptiveResolution::TryUpdateResolution(float newDpi, int newMsaa, bool newCascade, float fps) {
    auto& data = service_.saveData_;
    // Exact float comparison works here because a dpi that no step touched is a plain copy of the
    // stored one.
    if (newDpi == data.renderDpi && newMsaa == data.msaa && newCascade == data.shadowCascadeEnabled) return;
    const float oldDpi = data.renderDpi;
    const int oldMsaa = data.msaa;
    const bool oldCascade = data.shadowCascadeEnabled;
    data.renderDpi = UpdateResolution(newDpi, newMsaa, newCascade);
    Log::Info("TryChangeReso: fps=" + engine::Format::F(fps, 2) + " dpi: " + Str(oldDpi) + " -> " +
              Str(data.renderDpi) + " aa: " + std::to_string(oldMsaa) + " -> " + std::to_string(newMsaa) +
              " shadow: " + engine::Format::Bool(oldCascade) + " -> " + engine::Format::Bool(newCascade));
    data.msaa = newMsaa;
    data.shadowCascadeEnabled = newCascade;
    service_.Save();
}

void AdaptiveResolution::UpdateShadowDistance() {
    auto& assets = service_.resolutionSettings.renderPipelineAssets;
    // The index is checked again because the asset list belongs to the settings and could be
    // shorter than when the asset was chosen.
    if (!active_ || *active_ >= static_cast<int>(assets.size())) return;
    engine::QualitySettings& asset = assets[static_cast<size_t>(*active_)];
    asset.shadowDistance =
        service_.shadowDistanceOverride_ > 0
            ? service_.shadowDistanceOverride_
            : service_.resolutionSettings.GetShadowDistance(service_.saveData_.shadowCascadeEnabled);
    Activate(asset);
}

}  // namespace Orvell::HyperCasual
