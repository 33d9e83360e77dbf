#pragma once
// Fitting the directional light's shadow cascades to a camera: pure math, no GL. The camera's view
// out to the shadow distance is cut into 1 to 4 slices; each gets a tile of the square atlas (the
// whole atlas for one cascade, a quarter each otherwise) and an orthographic light view around a
// bounding sphere of its slice, snapped to whole texels so that shadow edges do not crawl as the
// camera moves.
#include "engine/core/Matrix4x4.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"
#include "engine/core/Vector4.h"

namespace engine {

struct CascadeInput {
    // The camera.
    Vector3 cameraPosition;
    Quaternion cameraRotation;
    float fieldOfView = 60;  // vertical, degrees
    float aspect = 1;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    bool orthographic = false;
    float orthographicSize = 5;
    // The light and the quality settings.
    Quaternion lightRotation;
    float shadowDistance = 50;
    int cascades = 1;  // kept within 1..4
    int atlasSize = 1024;
    float shadowBias = 0.05f;  // world units towards the light
};

struct Cascade {
    Matrix4x4 viewProjection;  // world -> light clip space
    Matrix4x4 sampling;        // world -> atlas uv and depth, biased towards the light
    float farDepth = 0;        // camera depth where this cascade ends
    float worldTexel = 0;      // world size of one texel
    int tileX = 0, tileY = 0, tileSize = 0;
};

struct CascadeFit {
    int count = 0;  // 0: nothing to shadow (the distance does not reach past the near plane)
    Cascade cascades[4];
    Vector4 splits;  // farDepth of each cascade; unused ones far away
    float distance = 0;
};

CascadeFit FitShadowCascades(const CascadeInput& in);

// How far behind each cascade's sphere (towards the light) casters are still caught.
constexpr float kShadowCasterReach = 100;

}  // namespace engine
