// Cascade fitting: every slice of the view lies inside its cascade, tiles share the atlas, and the
// fit moves only in whole texels as the camera moves.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Mathf.h"
#include "engine/render/ShadowCascades.h"

using namespace engine;

namespace {

// Checks FitShadowCascades, which cuts the view up to the shadow distance into slices and gives
// each one a light projection and a tile of a shared atlas. The tests take their input from
// Typical and change only the fields they are about. Containment is checked independently:
// SliceCorners works out the corners of a slice from the camera alone, and the cascade's matrix
// must bring them inside clip space.
CascadeInput Typical(int cascades) {
    CascadeInput in;
    in.cameraPosition = {3, 4, -10};
    in.cameraRotation = Quaternion::Euler(20, 10, 0);
    in.fieldOfView = 60;
    in.aspect = 0.5f;
    in.nearClipPlane = 0.3f;
    in.farClipPlane = 200;
    in.lightRotation = Quaternion::Euler(50, -30, 0);
    in.shadowDistance = 60;
    in.cascades = cascades;
    in.atlasSize = 1024;
    return in;
}

// Corners of the view slice between depths zn and zf, in world space.
void SliceCorners(const CascadeInput& in, float zn, float zf, Vector3 out[8]) {
    // Half height per unit of depth: 60 degrees gives tan(30), about 0.577, so at depth 10 the
    // half height is 5.77 and, with aspect 0.5, the half width 2.89.
    const float t = std::tan(in.fieldOfView * Mathf::Deg2Rad * 0.5f);
    int k = 0;
    for (float z : {zn, zf})
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f}) {
                const float h = in.orthographic ? in.orthographicSize : z * t;
                out[k++] = in.cameraPosition + in.cameraRotation * Vector3(sx * h * in.aspect, sy * h, z);
            }
}

}  // namespace

TEST(ShadowCascades, EverySliceOfTheViewFitsInsideItsCascade) {
    for (bool ortho : {false, true})
        for (int n = 1; n <= 4; ++n) {
            SCOPED_TRACE(::testing::Message() << (ortho ? "orthographic" : "perspective") << ", " << n);
            CascadeInput in = Typical(n);
            in.orthographic = ortho;
            const CascadeFit fit = FitShadowCascades(in);
            ASSERT_EQ(fit.count, n);
            EXPECT_FLOAT_EQ(fit.distance, 60);
            // The shadow distance of 60 ends the last cascade, since it is nearer than the far
            // plane at 200.
            EXPECT_NEAR(fit.cascades[n - 1].farDepth, 60, 1e-3f);
            float zn = in.nearClipPlane;
            for (int i = 0; i < n; ++i) {
                const Cascade& c = fit.cascades[i];
                EXPECT_GT(c.farDepth, zn);
                Vector3 corners[8];
                SliceCorners(in, zn, c.farDepth, corners);
                for (const Vector3& p : corners) {
                    Vector3 clip = c.viewProjection.MultiplyPoint(p);
                    EXPECT_LE(std::abs(clip.x), 1.0001f);
                    EXPECT_LE(std::abs(clip.y), 1.0001f);
                    EXPECT_LE(std::abs(clip.z), 1.0001f);
                }
                // The next slice starts where this one ended, so the slices together leave no gap.
                zn = c.farDepth;
            }
        }
}

TEST(ShadowCascades, TilesCoverTheAtlasWithoutOverlap) {
    EXPECT_EQ(FitShadowCascades(Typical(1)).cascades[0].tileSize, 1024);
    const CascadeFit four = FitShadowCascades(Typical(4));
    bool seen[2][2] = {};
    for (int i = 0; i < 4; ++i) {
        const Cascade& c = four.cascades[i];
        EXPECT_EQ(c.tileSize, 512);
        ASSERT_TRUE(c.tileX % 512 == 0 && c.tileY % 512 == 0 && c.tileX < 1024 && c.tileY < 1024);
        EXPECT_FALSE(seen[c.tileX / 512][c.tileY / 512]);
        seen[c.tileX / 512][c.tileY / 512] = true;
    }
    // Out-of-range cascade counts are kept within 1..4.
    EXPECT_EQ(FitShadowCascades(Typical(0)).count, 1);
    EXPECT_EQ(FitShadowCascades(Typical(9)).count, 4);
}

TEST(ShadowCascades, NothingToFitWhenTheDistanceEndsBeforeTheNearPlane) {
    CascadeInput in = Typical(2);
    in.shadowDistance = 0.2f;
    EXPECT_EQ(FitShadowCascades(in).count, 0);
    // NaN compares false with everything, so a plain "distance < near" test would let it through;
    // the fit must still be empty.
    in.shadowDistance = NAN;
    EXPECT_EQ(FitShadowCascades(in).count, 0);
}

TEST(ShadowCascades, ACameraMovingSidewaysShiftsTheFitByWholeTexels) {
    CascadeInput in = Typical(1);
    const Cascade a = FitShadowCascades(in).cascades[0];
    in.cameraPosition = in.cameraPosition + in.lightRotation * Vector3(0.37f * a.worldTexel + 2.0f, 0, 0);
    const Cascade b = FitShadowCascades(in).cascades[0];
    ASSERT_FLOAT_EQ(a.worldTexel, b.worldTexel);
    // The same world point lands a whole number of texels apart in the two fits.
    const Vector3 p{1, 0, 2};
    // Clip x spans 2 across the tile, so half the difference times the tile size gives texels:
    // 0.01 on a 1024 tile is 5.12.
    const float texels = (b.viewProjection.MultiplyPoint(p).x - a.viewProjection.MultiplyPoint(p).x) * 0.5f *
                         static_cast<float>(a.tileSize);
    EXPECT_NEAR(texels, std::round(texels), 1e-2f);
    // Zero is a whole number too, so this rules out a fit that never moved.
    EXPECT_NE(std::round(texels), 0);
}
