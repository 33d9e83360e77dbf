#include <gtest/gtest.h>

#include <algorithm>

#include "game/combat/Cannon.h"
#include "tests/game/combat/CombatScene.h"
#include "tests/game/combat/ShooterScene.h"

// The program's own operator new counter lives with another suite of this program; under the
// sanitizers (how tools/test runs) the counter listens through a hook of its own, so this file may
// carry a second copy there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define COMBAT_TEST_COUNTS_ALLOCATIONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define COMBAT_TEST_COUNTS_ALLOCATIONS 1
#endif
#endif
#if defined(COMBAT_TEST_COUNTS_ALLOCATIONS)
#include "tests/support/AllocationCounter.h"
#endif

namespace {

using namespace combat_test;

TEST(BulletAllocation, ContinuousFireAllocatesNothingOncePoolsAreWarm) {
#if !defined(COMBAT_TEST_COUNTS_ALLOCATIONS)
    GTEST_SKIP() << "allocations are counted in the sanitizer build";
#else
    CombatScene s;
    s.Floor();
    s.cannon->effects.reserve(100000);
    BulletRecipe shellRecipe;
    shellRecipe.explosive = true;
    shellRecipe.guide = 30;
    shellRecipe.fuseRadius = 0.1f;
    shellRecipe.power = 500;
    shellRecipe.powerDecay = 6;
    shellRecipe.maxRadius = 1;
    shellRecipe.blastSpeed = 10;
    shellRecipe.life = 1.5f;
    BulletRecipe pelletRecipe;
    pelletRecipe.guide = 20;
    pelletRecipe.life = 1;
    auto shellTemplate = MakeBulletTemplate(shellRecipe, "Shell");
    auto pelletTemplate = MakeBulletTemplate(pelletRecipe, "Pellet");
    const Bullet* shell = Bullet::FromTemplate(*shellTemplate);
    const Bullet* pellet = Bullet::FromTemplate(*pelletTemplate);
    TestTarget* target = s.AddTestTarget({0, 1, 6}, {0.6f, 0.6f, 0.6f}, 1, false);
    DynamicObject* prop = s.AddProp({2, 0.4f, 5}, {0.8f, 0.8f, 0.8f});
    (void)prop;

    // The physics step is left out: re-registering a reactivated body is the physics layer's work.
    long fire = 0, fixedSteps = 0, frames = 0;
    auto run = [&](int steps, bool counting) {
        for (int i = 0; i < steps; ++i) {
            {
                test_support::AllocationCounter counter;
                if (i % 4 == 0)
                    s.Fire(i % 8 == 0 ? shell : pellet, {0, 1, 0}, Vector3(0, 0.2f, 1).Normalized(),
                           target->Body());
                if (counting) fire += counter.Count();
            }
            {
                test_support::AllocationCounter counter;
                s.bullets->ManualFixedUpdate(kDt);
                if (counting) fixedSteps += counter.Count();
            }
            for (TestTarget* t : s.testTargets) t->ManualFixedUpdate(kDt);
            for (DynamicObject* p : s.props) p->ManualFixedUpdate(kDt);
            s.world->Step(kDt);  // contacts and triggers: hits, explosions, blast strikes
            {
                test_support::AllocationCounter counter;
                s.bullets->ManualUpdate(kDt);
                if (counting) frames += counter.Count();
            }
            // Keep the target in play.
            if (i % 50 == 0) {
                target->Body()->SetPosition({0, 1, 6});
                target->Body()->SetVelocity({1, 0, 0});
            }
        }
    };
    run(400, false);
    ASSERT_GT(s.bullets->PooledCount(shell) + s.bullets->PooledCount(pellet), 0u);
    const int64_t hitsBefore = s.bullets->HitCount();
    run(300, true);
    EXPECT_GT(s.bullets->HitCount(), hitsBefore);  // the bullets did strike meanwhile
    EXPECT_EQ(fire, 0);
    EXPECT_EQ(fixedSteps, 0);
    EXPECT_EQ(frames, 0);
#endif
}

// A cannon makes its pool's bullets at its first step: from its first volley on, firing at will
// with the bullets flying, landing and going back, the pool never grows.
TEST(BulletAllocation, ACannonsVolleysAllocateNothingAfterItsFirstStep) {
#if !defined(COMBAT_TEST_COUNTS_ALLOCATIONS)
    GTEST_SKIP() << "allocations are counted in the sanitizer build";
#else
    for (const char* name : {"CannonDefault", "CannonTwin", "CannonRapid", "CannonHeavy", "EnemyCannon"}) {
        SCOPED_TRACE(name);
        shooter_test::ShooterScene s;
        s.StaticBox("Floor", {0, -0.5f, 0}, {400, 1, 400});
        engine::Node* n = s.scene->CreateNode("Owner");
        n->SetPosition({0, 1.5f, 0});
        auto* owner = n->AddComponent<engine::Rigidbody>();
        owner->isKinematic = true;  // stands still under the recoil
        n->AddComponent<engine::SphereCollider>()->radius = 0.2f;
        engine::Node* mount = n->AddChild("Mount");
        mount->SetLocalPosition({0.2f, -0.3f, 0.3f});
        Cannon* cannon = Cannon::Load(name, mount);
        ASSERT_NE(cannon, nullptr);
        cannon->ManualStart(nullptr, owner, nullptr, name, nullptr);
        cannon->SetChargeRatio(1);
        // Counted: the cannon's and the bullets' steps and frames. The physics step is left out, as
        // above: a trigger's first build in the world (a shot's first blast) is the physics layer's.
        long allocations = 0;
        auto step = [&](bool counting) {
            {
                test_support::AllocationCounter counter;
                cannon->ManualFixedUpdate(shooter_test::kDt, cannon->EnergyFull(), nullptr, {},
                                          owner->Rotation(), s.bullets, nullptr);
                s.bullets->ManualFixedUpdate(shooter_test::kDt);
                if (counting) allocations += counter.Count();
            }
            s.world->Step(shooter_test::kDt);
            s.manager.EndOfFrame();
            test_support::AllocationCounter counter;
            s.bullets->ManualUpdate(shooter_test::kDt);
            if (counting) allocations += counter.Count();
        };
        step(false);
        const Bullet* prototype = cannon->BulletPrototype();
        ASSERT_NE(prototype, nullptr);
        EXPECT_GT(cannon->BulletsInFlight(), 1u);
        EXPECT_GE(s.bullets->PooledCount(prototype) + s.bullets->Actives().size(), cannon->BulletsInFlight());

        // Two bullet lives: the most in flight at once, and the first ones back in the pool.
        size_t most = 0;
        const int steps = static_cast<int>(2 * prototype->life / shooter_test::kDt);
        for (int i = 0; i < steps; ++i) {
            step(true);
            most = std::max(most, s.bullets->Actives().size());
        }
        EXPECT_GT(most, 2u);
        EXPECT_GT(s.bullets->PooledCount(prototype), 0u);
        EXPECT_EQ(allocations, 0);
    }
#endif
}

}  // namespace
