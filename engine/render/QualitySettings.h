#pragma once
// The knobs that trade picture for speed. The renderer reads them every frame, so changing them
// at run time (the adaptive resolution does, between levels) takes effect on the next frame.
#include <cstdint>

#include "engine/core/Fields.h"

namespace engine {

struct QualitySettings {
    int32_t shadowResolution = 2048;  // main-light shadow atlas size in texels; 0 turns shadows off
    float shadowDistance = 64;        // world units from the camera that receive shadows
    int32_t shadowCascades = 1;       // 1..4, sharing one atlas
    int32_t antiAliasing = 1;         // MSAA samples for cameras drawing to the screen: 1, 2, 4, 8
    float renderScale = 1;            // 3D resolution relative to the screen (the UI stays sharp)

    void Fields(FieldVisitor& v) {
        Visit(v, "shadowResolution", shadowResolution);
        Visit(v, "shadowDistance", shadowDistance);
        Visit(v, "shadowCascades", shadowCascades);
        Visit(v, "antiAliasing", antiAliasing);
        Visit(v, "renderScale", renderScale);
    }

    // Values the renderer can use: cascades 1..4, samples a power of two up to maxSamples, scale
    // in [0.1, 2], resolution 0 or 64..8192.
    QualitySettings Sanitized(int maxSamples = 8) const;
    bool operator==(const QualitySettings&) const = default;
};

}  // namespace engine
