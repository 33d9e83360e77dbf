/*
 * Turns a camera and a light rotation into up to four light-space boxes, each with its matrices
 * and its place in the atlas. Slices run from near to far, each starting where the last one ended,
 * so no depth between them is left out. Each slice is reduced to a sphere, whose centre is snapped
 * in light space before the view, projection and sampling matrices are built from it.
 */
#include "engine/render/ShadowCascades.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Mathf.h"

namespace engine {

namespace {

// Where each cascade ends, as a share of the shadow range, for 1..4 cascades.
constexpr float kCascadeEnds[4][4] = {
    {1, 1, 1, 1}, {0.25f, 1, 1, 1}, {0.1f, 0.3f, 1, 1}, {0.067f, 0.2f, 0.467f, 1}};

constexpr float kFar = 1e9f;

}  // namespace

CascadeFit FitShadowCascades(const CascadeInput& in) {
    CascadeFit fit;
    fit.splits = {kFar, kFar, kFar, kFar};
    const float nearD = std::max(in.nearClipPlane, 0.001f);
    const float dist = std::min(in.shadowDistance, in.farClipPlane);
    // The negated test also catches a NaN shadow distance; the caller gets count 0.
    if (!(dist > nearD) || in.atlasSize <= 0) return fit;

    const int n = std::clamp(in.cascades, 1, 4);
    const int res = in.atlasSize;
    const int tile = n == 1 ? res : res / 2;
    const Quaternion toLight = Quaternion::Inverse(in.lightRotation);
    const float t = std::tan(in.fieldOfView * Mathf::Deg2Rad * 0.5f), a = in.aspect;

    float prev = nearD;
    for (int i = 0; i < n; ++i) {
        Cascade& c = fit.cascades[i];
        const float zn = prev, zf = nearD + (dist - nearD) * kCascadeEnds[n - 1][i];
        // Bounding sphere of the slice [zn, zf]: centre on the view axis.
        float zc, radius;
        if (in.orthographic) {
            const float h2 = in.orthographicSize * in.orthographicSize * (a * a + 1);
            zc = (zn + zf) * 0.5f;
            radius = std::sqrt(h2 + (zf - zc) * (zf - zc));
        } else {
            const float hn2 = zn * zn * t * t * (a * a + 1), hf2 = zf * zf * t * t * (a * a + 1);
            // This centre is equally far from the near and far corners. In a wide view it would
            // fall beyond zf; held at zf, the far corners' radius still encloses the near ones.
            zc = (zn + zf) * 0.5f + (hf2 - hn2) / (2 * (zf - zn));
            if (zc > zf) zc = zf;
            radius = std::sqrt(hf2 + (zf - zc) * (zf - zc));
        }
        // Rounding up to sixteenths (10.01 becomes 10.0625) keeps small float noise from changing
        // the texel size and with it the snapping grid.
        radius = std::ceil(radius * 16) / 16;
        const float texel = 2 * radius / static_cast<float>(tile);
        Vector3 centre = toLight * (in.cameraPosition + in.cameraRotation * Vector3(0, 0, zc));
        // The grid is anchored at the world origin, not at the camera; z only shifts depth and
        // needs no snapping.
        centre.x = std::floor(centre.x / texel) * texel;
        centre.y = std::floor(centre.y / texel) * texel;
        const Matrix4x4 view =
            Matrix4x4::TRS(in.lightRotation * centre, in.lightRotation, Vector3::One()).Inverse();
        const float back = radius + kShadowCasterReach;
        const Matrix4x4 proj = Matrix4x4::Orthographic(-radius, radius, -radius, radius, -back, radius);
        c.viewProjection = proj * view;
        c.tileX = n == 1 ? 0 : (i % 2) * tile;
        c.tileY = n == 1 ? 0 : (i / 2) * tile;
        c.tileSize = tile;
        c.farDepth = zf;
        c.worldTexel = texel;
        // Clip space to this tile's uvs; depth to 0..1, moved towards the light by the bias.
        const float s = 0.5f * static_cast<float>(tile) / static_cast<float>(res);
        Matrix4x4 bias = Matrix4x4::Identity();
        bias.At(0, 0) = s;
        // Second of two cascades in a 1024 atlas: s is 0.25 and the offset 0.25 + 0.5, so clip x
        // -1..1 becomes u 0.5..1.
        bias.At(0, 3) = s + static_cast<float>(c.tileX) / static_cast<float>(res);
        bias.At(1, 1) = s;
        bias.At(1, 3) = s + static_cast<float>(c.tileY) / static_cast<float>(res);
        bias.At(2, 2) = 0.5f;
        // Depth 0..1 spans back + radius world units, so the division keeps the bias equally long
        // in the world for each cascade.
        bias.At(2, 3) = 0.5f - in.shadowBias / (back + radius);
        c.sampling = bias * c.viewProjection;
        prev = zf;
    }
    fit.count = n;
    fit.distance = dist;
    fit.splits = {fit.cascades[0].farDepth, n > 1 ? fit.cascades[1].farDepth : kFar,
                  n > 2 ? fit.cascades[2].farDepth : kFar, n > 3 ? fit.cascades[3].farDepth : kFar};
    return fit;
}

}  // namespace engine
