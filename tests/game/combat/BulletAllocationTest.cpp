#include <gtest/gtest.h>

#include "tests/game/combat/CombatScene.h"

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
#include "tests/kit/math/AllocationCounter.h"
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
    BulletSpec shellSpec;
    shellSpec.explosive = true;
    shellSpec.guide = 30;
    shellSpec.fuseRadius = 0.1f;
    shellSpec.power = 500;
    shellSpec.powerDecay = 6;
    shellSpec.maxRadius = 1;
    shellSpec.blastSpeed = 10;
    shellSpec.life = 1.5f;
    BulletSpec pelletSpec;
    pelletSpec.guide = 20;
    pelletSpec.life = 1;
    auto shellTemplate = MakeBulletTemplate(shellSpec, "Shell");
    auto pelletTemplate = MakeBulletTemplate(pelletSpec, "Pellet");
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
                kit_test::AllocationCounter counter;
                if (i % 4 == 0)
                    s.Fire(i % 8 == 0 ? shell : pellet, {0, 1, 0}, Vector3(0, 0.2f, 1).Normalized(),
                           target->Body());
                if (counting) fire += counter.Count();
            }
            {
                kit_test::AllocationCounter counter;
                s.bullets->ManualFixedUpdate(kDt);
                if (counting) fixedSteps += counter.Count();
            }
            for (TestTarget* t : s.testTargets) t->ManualFixedUpdate(kDt);
            for (DynamicObject* p : s.props) p->ManualFixedUpdate(kDt);
            s.world->Step(kDt);  // contacts and triggers: hits, explosions, blast strikes
            {
                kit_test::AllocationCounter counter;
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

}  // namespace
