#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Node.h"
#include "game/combat/BulletExplosion.h"
#include "game/rules/LevelTable.h"

namespace {

using engine::Vector3;
constexpr float kDt = 0.02f;

// A blast of the given radius and power, exploded at `at` (the radius is the bullet's own to start).
struct Blast {
    engine::Node node{"Explosion"};
    engine::Node glow{"Glow"};
    BulletExplosion* explosion;
    engine::SphereCollider* trigger;
    engine::MeshRenderer* renderer;

    Blast(float radius, float power, Vector3 at = {}) {
        node.SetPosition(at);
        trigger = node.AddComponent<engine::SphereCollider>();
        trigger->isTrigger = true;
        renderer = glow.AddComponent<engine::MeshRenderer>();
        explosion = node.AddComponent<BulletExplosion>();
        explosion->trigger = trigger;
        explosion->renderer = renderer;
        explosion->power = power;
        explosion->ManualStart(radius);
        explosion->Reset();
        explosion->Explode(std::nullopt, 1);
    }
};

TEST(BulletExplosion, TheBlastGrowsTowardItsMaximumAndFadesOutAfterLn100OverDecay) {
    Blast b(0.1f, 10);
    b.explosion->maxRadius = 1;
    b.explosion->speed = 1;
    b.explosion->powerDecay = 2;
    auto glowMaterial = std::make_shared<engine::Material>("lit");
    glowMaterial->SetColor("_EmissionColor", {2, 1, 0.5f, 0.7f});
    b.renderer->SetSharedMaterial(glowMaterial);
    b.explosion->ManualStart(0.1f);
    EXPECT_NE(b.renderer->sharedMaterial(), glowMaterial.get());  // a copy of its own
    b.explosion->Reset();
    EXPECT_FLOAT_EQ(b.trigger->radius, b.explosion->fuseRadius);
    EXPECT_FALSE(b.renderer->enabled);
    b.explosion->Explode(std::nullopt, 1);
    EXPECT_TRUE(b.renderer->enabled);

    // Each 0.02 s step covers 1 - e^-0.02 (about 1.98 %) of the way left to the maximum.
    b.explosion->ManualFixedUpdate(kDt);
    const float share = 1 - std::exp(-0.02f);
    EXPECT_NEAR(share, 0.0198f, 1e-4);
    EXPECT_NEAR(b.explosion->Radius(), 0.1f + 0.9f * share, 1e-6);
    EXPECT_NEAR(b.trigger->radius, b.explosion->Radius(), 1e-6);
    EXPECT_NEAR(b.glow.LocalScale().y, 2 * b.explosion->Radius(), 1e-6);
    for (int i = 1; i < 10; ++i) b.explosion->ManualFixedUpdate(kDt);
    EXPECT_NEAR(1 - b.explosion->Radius(), 0.9f * std::exp(-0.2f), 1e-4);

    // The glow fades with the power and thins as the sphere grows; alpha stays.
    const float q = b.explosion->CurrentPower() / 10;
    const float scale = b.explosion->Radius() / 0.1f;
    engine::Color c = b.explosion->CopiedMaterial()->GetColor("_EmissionColor");
    EXPECT_NEAR(c.r, 2 * q / (scale * scale), 1e-4);
    EXPECT_NEAR(c.b, 0.5f * q / (scale * scale), 1e-4);
    EXPECT_FLOAT_EQ(c.a, 0.7f);

    // ln(100) / 2 = 2.303 s: still on after 115 steps, over after 116.
    for (int i = 10; i < 115; ++i) b.explosion->ManualFixedUpdate(kDt);
    EXPECT_TRUE(b.explosion->BlastActive());
    EXPECT_TRUE(b.trigger->enabled);
    b.explosion->ManualFixedUpdate(kDt);
    EXPECT_FALSE(b.explosion->BlastActive());
    EXPECT_FALSE(b.trigger->enabled);
    EXPECT_FALSE(b.renderer->enabled);
    const float radiusAtEnd = b.explosion->Radius();
    b.explosion->ManualFixedUpdate(kDt);
    EXPECT_EQ(b.explosion->Radius(), radiusAtEnd);
    EXPECT_TRUE(b.explosion->Exploded());

    // Fired again: the next blast starts small and bright, not where the last one faded.
    b.explosion->Reset();
    EXPECT_FALSE(b.explosion->Exploded());
    EXPECT_FLOAT_EQ(b.explosion->Radius(), 0.1f);
    b.explosion->Explode(std::nullopt, 1);
    EXPECT_NEAR(b.glow.LocalScale().x, 0.2f, 1e-6);
    EXPECT_FLOAT_EQ(b.explosion->CopiedMaterial()->GetColor("_EmissionColor").r, 2);
}

TEST(BulletExplosion, UpgradesRaiseThePowerBySquareAndTheRadiusLinearly) {
    Blast b(0.1f, 10);
    b.explosion->maxRadius = 2;
    b.explosion->Explode(SaveData::CannonLevels(3, 3, 0, 3), 0.5f);
    EXPECT_FLOAT_EQ(b.explosion->GetInitialPower(), 10 * 0.5f);  // level 0: F = 1
    EXPECT_FLOAT_EQ(b.explosion->GetMaxRadius(), 2);
    const float f = LevelTable::CalcCannonLevelFactor(4);
    b.explosion->Explode(SaveData::CannonLevels(0, 0, 4, 0), 0.5f);
    EXPECT_NEAR(b.explosion->GetInitialPower(), 10 * f * f * 0.5f, 1e-4);
    EXPECT_NEAR(b.explosion->CurrentPower(), 10 * f * f * 0.5f, 1e-4);
    EXPECT_NEAR(b.explosion->GetMaxRadius(), 2 * f, 1e-5);
}

struct ForceCase {
    const char* name;
    float blastRadius;
    Vector3 blastAt;
    std::function<engine::Collider*(engine::Node&)> make;
    Vector3 targetAt;
    float expectedShare;  // force / power
    Vector3 expectedHitCenter;
};

TEST(BulletExplosion, ForceAndDamageComeFromTheShareOfTheBlastTheCoreCuts) {
    const float kPower = 10;
    auto sphere = [](float r) {
        return [r](engine::Node& n) -> engine::Collider* {
            auto* c = n.AddComponent<engine::SphereCollider>();
            c->radius = r;
            return c;
        };
    };
    auto box = [](Vector3 size, Vector3 scale) {
        return [size, scale](engine::Node& n) -> engine::Collider* {
            n.SetLocalScale(scale);
            auto* c = n.AddComponent<engine::BoxCollider>();
            c->size = size;
            return c;
        };
    };
    const ForceCase cases[] = {
        // d = 1, R = 1, r = 0.5: x = 0.125, u² = 0.234375, share = u² (4 · u²π / 4πR²).
        {"overlapping sphere", 1, {0, 0, 0}, sphere(0.5f), {1, 0, 0}, 0.234375f, {0.875f, 0, 0}},
        // Touching from outside, d = R + r.
        {"touching sphere", 1, {0, 0, 0}, sphere(0.5f), {1.5f, 0, 0}, 0, {1, 0, 0}},
        {"distant sphere", 1, {0, 0, 0}, sphere(0.5f), {4, 0, 0}, 0, {3.5f, 0, 0}},
        // Blast centre inside the core: moved to its surface. R = r = 0.5: x = 0.25, u² = 0.1875.
        {"centre inside", 0.5f, {0, 0, 0}, sphere(0.5f), {0.2f, 0, 0}, 0.75f, {-0.05f, 0, 0}},
        // Two equal longest sides (x and y): the core runs along z, from z -0.5 to 0.5, r = √2.
        // d = 2.5, R = 1.5: x = 1.2, u² = 0.56, share = 0.56 / 2.25.
        {"square box", 1.5f, {0, 0, 3}, box({2, 2, 1}, {1, 1, 1}), {0, 0, 0}, 0.56f / 2.25f, {0, 0, 1.7f}},
        // Scale makes y the longest: the core runs along y to ±2, r = √0.5.
        // Blast beside the top at distance 1 with R = 1: x = 0.25, u² = 0.4375.
        {"tall scaled box", 1, {1, 2, 0}, box({1, 1, 1}, {1, 4, 1}), {0, 0, 0}, 0.4375f, {0.25f, 2, 0}},
    };
    for (const ForceCase& c : cases) {
        SCOPED_TRACE(c.name);
        Blast b(c.blastRadius, kPower, c.blastAt);
        b.explosion->damageFactor = 3;
        engine::Node target("Target");
        target.SetPosition(c.targetAt);
        engine::Collider* collider = c.make(target);
        Vector3 force, hitCenter;
        float damage = -1;
        b.explosion->CalcForceAndDamage(force, damage, hitCenter, nullptr, *collider);
        EXPECT_NEAR(force.Magnitude(), c.expectedShare * kPower, 1e-4);
        EXPECT_NEAR(damage, 3 * c.expectedShare * kPower, 1e-3);
        EXPECT_NEAR(hitCenter.x, c.expectedHitCenter.x, 1e-4);
        EXPECT_NEAR(hitCenter.y, c.expectedHitCenter.y, 1e-4);
        EXPECT_NEAR(hitCenter.z, c.expectedHitCenter.z, 1e-4);
        // Always pushing the target away from the blast.
        if (force.Magnitude() > 0) {
            EXPECT_GT(Vector3::Dot(force, c.targetAt - c.blastAt), 0);
        }
    }
}

TEST(BulletExplosion, ACapsuleCoreFollowsItsNodesAxisAndScale) {
    // Direction x, turned so that it points along world y; scaled 2 throughout.
    Blast b(2, 10, {0, 3, 0});
    engine::Node target("Limb");
    target.SetRotation(engine::Quaternion::AngleAxis(90, {0, 0, 1}));
    target.SetLocalScale({2, 2, 2});
    auto* capsule = target.AddComponent<engine::CapsuleCollider>();
    capsule->direction = 0;
    capsule->height = 1;
    capsule->radius = 0.25f;
    Vector3 force, hitCenter;
    float damage = 0;
    b.explosion->CalcForceAndDamage(force, damage, hitCenter, nullptr, *capsule);
    // Core from y -1 to 1 (half length 0.5 · 1 · 2), r = 0.25 · √(2 · 2) = 0.5. d = 2 = R:
    // x = 0.0625, u² = 0.25 - 0.00390625, share = u² / 4.
    EXPECT_NEAR(hitCenter.y, 1.0625f, 1e-4);
    EXPECT_NEAR(force.y, -10 * (0.25f - 0.00390625f) / 4, 1e-4);
}

TEST(BulletExplosion, ABlastCentredOnTheCoreStaysFinite) {
    Blast b(1, 10);
    engine::Node target("Target");
    auto* sphere = target.AddComponent<engine::SphereCollider>();
    sphere->radius = 0.5f;
    Vector3 force, hitCenter;
    float damage = 0;
    b.explosion->CalcForceAndDamage(force, damage, hitCenter, nullptr, *sphere);
    EXPECT_TRUE(std::isfinite(force.x) && std::isfinite(force.y) && std::isfinite(force.z));
    EXPECT_TRUE(std::isfinite(damage));
    EXPECT_TRUE(std::isfinite(hitCenter.y));
}

}  // namespace
