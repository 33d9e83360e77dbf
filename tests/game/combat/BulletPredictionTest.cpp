#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/combat/CombatScene.h"
#include "tests/support/MathExpect.h"

namespace {

using namespace combat_test;

Vector3 Predict(float& nearestT, Vector3 pb, Vector3 vb, Vector3 pt, Vector3 vt, Vector3 g = {},
                float drag = 0, int precision = 16) {
    return Bullet::CalcError(nearestT, pb, vb, drag, pt, vt, g, precision);
}

TEST(CalcError, FindsTheMissVectorAndTimeOfTheClosestApproach) {
    float t = -1;
    // A straight pass one unit beside a resting target, one second away.
    EXPECT_NEAR_V(Predict(t, {0, 0, 0}, {10, 0, 0}, {10, 1, 0}, {}), {0, 1, 0}, 1e-4f);
    EXPECT_NEAR(t, 1, 1e-3);
    // The same pass seen from a target moving along with half the speed.
    EXPECT_NEAR_V(Predict(t, {0, 0, 0}, {10, 0, 0}, {5, 1, 0}, {5, 0, 0}), {0, 1, 0}, 1e-4f);
    EXPECT_NEAR(t, 1, 1e-3);
    // A lob under gravity that passes one unit beside its target at the top of its arc.
    Vector3 miss = Predict(t, {0, 0, 0}, {10, 5, 0}, {5, 1.25f, 1}, {}, {0, -10, 0});
    EXPECT_NEAR_V(miss, {0, 0, 1}, 0.02f);
    EXPECT_NEAR(t, 0.5f, 0.02f);
}

TEST(CalcError, EdgeCasesReturnThePresentOffsetAndTimeZero) {
    float t = -1;
    // No prediction steps: aim straight at the target.
    EXPECT_NEAR_V(Predict(t, {0, 0, 0}, {10, 0, 0}, {3, 4, 0}, {}, {0, -10, 0}, 0, 0), {3, 4, 0}, 0);
    EXPECT_EQ(t, 0);
    // Already past the target: the closest approach is now.
    t = -1;
    EXPECT_NEAR_V(Predict(t, {0, 0, 0}, {10, 0, 0}, {-5, 1, 0}, {}), {-5, 1, 0}, 1e-5f);
    EXPECT_EQ(t, 0);
    // Equal velocities: nothing closes.
    t = -1;
    EXPECT_NEAR_V(Predict(t, {0, 0, 0}, {3, 0, 0}, {2, 2, 0}, {3, 0, 0}), {2, 2, 0}, 0);
    EXPECT_EQ(t, 0);
}

TEST(CalcError, StopsWhereTheRelativeSpeedVanishesMidway) {
    // Drag that stops the bullet within the first step: the rest of the path cannot come closer.
    float t = -1;
    Vector3 miss = Predict(t, {0, 0, 0}, {10, 0, 0}, {100, 0, 0}, {}, {}, 1000);
    const float h = 100.0f / 10 / 16;
    EXPECT_NEAR_V(miss, {100 - 10 * 0.5f * h, 0, 0}, 1e-3f);
    EXPECT_NEAR(t, h, 1e-5);
}

TEST(CalcError, TheBulletsOwnPredictionUsesItsGravityDragAndPrecision) {
    BulletRecipe recipe;
    recipe.airResistance = 0.05f;
    recipe.guidePrecision = 8;
    auto t = MakeBulletTemplate(recipe);
    const Bullet* b = Bullet::FromTemplate(*t);
    const Vector3 g{0, -9.81f, 0}, pb{0, 0, 0}, vb{0, 6, 8}, pt{0, 0, 10}, vt{1, 0, 0};
    float t1 = 0, t2 = 0;
    EXPECT_NEAR_V(b->CalcError(t1, pb, vb, pt, vt, 0, g), Bullet::CalcError(t2, pb, vb, 0.05f, pt, vt, g, 8),
                  1e-6f);
    EXPECT_EQ(t1, t2);
    // The anti-gravity guide shortens gravity, never past zero.
    EXPECT_NEAR_V(b->CalcError(t1, pb, vb, pt, vt, 4, g),
                  Bullet::CalcError(t2, pb, vb, 0.05f, pt, vt, {0, -5.81f, 0}, 8), 1e-4f);
    EXPECT_NEAR_V(b->CalcError(t1, pb, vb, pt, vt, 30, g),
                  Bullet::CalcError(t2, pb, vb, 0.05f, pt, vt, {}, 8), 1e-6f);
    // Outside any world the template predicts with standard gravity.
    EXPECT_NEAR_V(b->CalcError(t1, pb, vb, pt, vt, 0), Bullet::CalcError(t2, pb, vb, 0.05f, pt, vt, g, 8),
                  1e-6f);

    recipe.useGravity = false;
    auto weightless = MakeBulletTemplate(recipe);
    EXPECT_NEAR_V(Bullet::FromTemplate(*weightless)->CalcError(t1, pb, vb, pt, vt, 0, g),
                  Bullet::CalcError(t2, pb, vb, 0.05f, pt, vt, {}, 8), 1e-6f);
}

TEST(BulletFormulas, SpeedGrowsWithTheRootOfEnergyAndGuideLinearly) {
    struct Case {
        int32_t level;
        float energy;
    };
    for (Case c : {Case{0, 1}, Case{0, 0.25f}, Case{4, 1}, Case{10, 0.5f}}) {
        SCOPED_TRACE(c.level);
        const float f = LevelTable::CalcCannonLevelFactor(static_cast<float>(c.level));
        EXPECT_NEAR(Bullet::GetInitialSpeed(10, c.level, c.energy), std::sqrt(f) * 10 * std::sqrt(c.energy),
                    1e-4);
        EXPECT_NEAR(Bullet::GetGuide(3, c.level, c.energy), f * 3 * c.energy, 1e-4);
    }
    EXPECT_NEAR(Bullet::GetInitialSpeed(10, 0, 0.25f), 5, 1e-5);
    EXPECT_NEAR(Bullet::GetGuide(4, 0, 0.25f), 1, 1e-5);
}

}  // namespace
