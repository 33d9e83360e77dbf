#include <gtest/gtest.h>

#include <limits>

#include "engine/physics/Rigidbody.h"
#include "game/combat/ShootTarget.h"

namespace {

using engine::Vector3;
constexpr float kImmovable = std::numeric_limits<float>::infinity();

struct DamageCase {
    const char* name;
    Vector3 v0;
    float m0;
    Vector3 v1;
    float m1;
    Vector3 normal;
    float expected;
};

TEST(CalcDamage, IsTwiceTheKineticEnergyLostAlongTheNormal) {
    const DamageCase cases[] = {
        // Equal masses meeting head-on both stop along the normal: 2mv².
        {"head-on", {0, 0, 3}, 2, {0, 0, -3}, 2, {0, 0, 1}, 2 * 2 * 9},
        // Sliding along the surface loses nothing.
        {"sliding", {3, 0, 0}, 1, {0, 0, 0}, 5, {0, 0, 1}, 0},
        // Static scenery takes the whole velocity, tangential part included.
        {"scenery", {3, 0, 4}, 2, {0, 0, 0}, kImmovable, {0, 0, 1}, 2 * 25},
        // Equal masses, one at rest: half the normal speed each afterwards.
        {"one at rest", {0, 0, 4}, 1, {0, 0, 0}, 1, {0, 0, 1}, 16 - 8},
        // The tangential part survives the impact.
        {"oblique", {1, 0, 4}, 1, {0, 0, 0}, 1, {0, 0, 1}, 17 - 9},
        // The normal's sign does not matter.
        {"flipped normal", {0, 0, 3}, 2, {0, 0, -3}, 2, {0, 0, -1}, 36},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(ShootTarget::CalcDamage(c.v0, c.m0, c.v1, c.m1, c.normal), c.expected, 1e-4);
    }
}

struct FixedVelocity : IBodyWithVelocityBeforeHit {
    const engine::Rigidbody* tracked = nullptr;
    Vector3 velocity;
    Vector3 GetVelocityBeforeHit(const engine::Rigidbody* body) const override {
        return body == tracked ? velocity : Vector3();
    }
};

TEST(CalcDamage, ReadsPreStepVelocitiesFromTheOwnersAndTreatsAMissingSideAsImmovable) {
    engine::Rigidbody a, b;
    a.mass = 2;
    b.mass = 2;
    FixedVelocity ownerA, ownerB;
    ownerA.tracked = &a;
    ownerA.velocity = {0, 0, 3};
    ownerB.tracked = &b;
    ownerB.velocity = {0, 0, -3};
    const Vector3 n{0, 0, 1};
    EXPECT_NEAR(ShootTarget::CalcDamage(ownerA, a, &ownerB, &b, n), 36, 1e-4);
    EXPECT_NEAR(ShootTarget::CalcDamage(ownerA, a, nullptr, nullptr, n), 18, 1e-4);
    EXPECT_NEAR(ShootTarget::CalcDamage(ownerA, a, &ownerB, nullptr, n), 18, 1e-4);
    // An owner that does not track the body reports it at rest.
    EXPECT_NEAR(ShootTarget::CalcDamage(ownerA, a, &ownerA, &b, n), 9, 1e-4);
}

}  // namespace
