// What is left of a robot comes to rest: a killed robot's parts and a limb cut from a standing
// robot lie still and sleep within a few seconds of landing.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/robots/RobotScene.h"

namespace {

using namespace robots_test;

const char* const kKinds[] = {"Walker", "Brawler", "Scout", "Flyer", "Gunner"};

// Steps until every given part sleeps; the seconds that took, or -1 past the limit.
float SecondsUntilAsleep(RobotScene& s, const std::vector<engine::Rigidbody*>& parts, float limit) {
    for (int i = 0; i * kDt < limit; ++i) {
        bool asleep = true;
        for (const engine::Rigidbody* p : parts) asleep = asleep && p->IsSleeping();
        if (asleep) return static_cast<float>(i) * kDt;
        s.Step();
    }
    return -1;
}

TEST(Debris, AKilledRobotsPartsSleepWithinAFewSeconds) {
    for (const char* kind : kKinds) {
        SCOPED_TRACE(kind);
        RobotScene s;
        Enemy* e = s.AddRobot(kind, {0, 0, 0});
        ASSERT_NE(e, nullptr);
        s.Seconds(1);
        // Killed by a blow to the hips, as a shot kills it: every part comes off and falls.
        e->OnDamage(e->hips.Get(), 1e9f);
        ASSERT_TRUE(e->Dead());
        std::vector<engine::Rigidbody*> parts;
        for (int i = 0; i < 10; ++i) parts.push_back(e->Part(i));
        // A standing robot crumbles for a few seconds before the last part lands.
        const float t = SecondsUntilAsleep(s, parts, 10);
        EXPECT_GE(t, 0.0f) << "parts still awake after 10 s";
        EXPECT_LT(t, 8.0f);
    }
}

TEST(Debris, ALimbCutFromAStandingRobotSleepsWhileTheRobotStands) {
    // A lower arm cut on its own, and an upper arm shot off (its lower arm goes with it): capsules,
    // which used to roll on for good.
    for (const char* kind : {"Walker", "Brawler", "Scout"}) {
        for (bool upper : {false, true}) {
            SCOPED_TRACE(std::string(kind) + (upper ? " upper arm" : " lower arm"));
            RobotScene s;
            Enemy* e = s.AddRobot(kind, {0, 0, 0});
            ASSERT_NE(e, nullptr);
            s.Seconds(1);
            std::vector<engine::Rigidbody*> limb;
            if (upper) {
                e->OnDamage(e->upperArmL.Get(), e->settings.maxDamage.upperArmL + 1);
                limb = {e->upperArmL.Get(), e->lowerArmL.Get()};
            } else {
                ASSERT_TRUE(e->Cut(e->lowerArmR.Get()));
                limb = {e->lowerArmR.Get()};
            }
            for (const engine::Rigidbody* part : limb) ASSERT_FALSE(e->IsConnected(part));
            const float t = SecondsUntilAsleep(s, limb, 10);
            EXPECT_GE(t, 0.0f) << "the limb is still awake after 10 s";
            EXPECT_LT(t, 5.0f);
            EXPECT_FALSE(e->Dead());
        }
    }
}

}  // namespace
