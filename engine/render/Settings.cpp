/*
 * Makes quality values usable and computes the sky gradient.
 */
#include <algorithm>
#include <cmath>

#include "engine/render/QualitySettings.h"
#include "engine/render/RenderSettings.h"

namespace engine {

QualitySettings QualitySettings::Sanitized(int maxSamples) const {
    QualitySettings q = *this;
    q.shadowCascades = std::clamp(q.shadowCascades, 1, 4);
    if (q.shadowResolution <= 0) {
        q.shadowResolution = 0;
    } else {
        q.shadowResolution = std::clamp(q.shadowResolution, 64, 8192);
    }
    // Written as a negated test so that NaN also becomes 0.
    if (!(q.shadowDistance > 0)) q.shadowDistance = 0;
    // Doubles while both limits allow: a request for 6 with a maximum of 8 goes 1, 2, 4 and stops.
    int samples = 1;
    while (samples * 2 <= q.antiAliasing && samples * 2 <= std::max(maxSamples, 1)) samples *= 2;
    q.antiAliasing = samples;
    q.renderScale = std::isfinite(q.renderScale) ? std::clamp(q.renderScale, 0.1f, 2.0f) : 1.0f;
    return q;
}

Color RenderSettings::SkyColor(Vector3 direction) const {
    // Keep in step with the sky shader in BuiltinShaders.cpp.
    Vector3 d = direction.Normalized();
    if (d.y >= 0) {
        float t = 1 - d.y;
        // At the horizon k is 0; at d.y = 0.5 it is 0.875.
        float k = 1 - t * t * t;
        return Color::Lerp(skyHorizonColor, skyTopColor, k);
    }
    float t = 1 + d.y;  // 1 at the horizon, 0 straight down
    float t2 = t * t, t4 = t2 * t2;
    // The eighth power reaches the ground colour sooner: d.y = -0.5 gives k of about 0.996.
    float k = 1 - t4 * t4;
    return Color::Lerp(skyHorizonColor, skyGroundColor, k);
}

}  // namespace engine
