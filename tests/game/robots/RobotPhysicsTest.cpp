// The shipped robots in a real world: they stand, walk to the player, hit it, stop when legless,
// and the flyer flies until it is near the player.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Random.h"
#include "tests/game/robots/RobotScene.h"

namespace {

using namespace robots_test;

const char* const kKinds[] = {"Walker", "Brawler", "Scout", "Flyer", "Gunner"};

TEST(RobotPhysics, EveryKindStandsUprightForTenSecondsWithoutAPlayer) {
    for (const char* kind : kKinds) {
        SCOPED_TRACE(kind);
        RobotScene s;
        Enemy* e = s.AddRobot(kind, {0, 0, 0});
        ASSERT_NE(e, nullptr);
        const float startHeight = e->head->Position().y;
        float worstTilt = 0;
        for (int i = 0; i < 500; ++i) {
            s.Step();
            worstTilt = std::max(worstTilt, TiltDegrees(*e->hips));
        }
        EXPECT_LT(worstTilt, 15.0f);
        EXPECT_GT(e->head->Position().y, startHeight * 0.85f);
        EXPECT_LT(HorizontalDistance(e->hips->Position(), {0, 0, 0}), 0.5f);
        EXPECT_FALSE(e->Dead());
    }
}

TEST(RobotPhysics, AWalkerTenUnitsAwayReachesThePlayerAndHitsIt) {
    RobotScene s;
    Player* player = s.AddPlayer({0, 1.2f, 10});
    Enemy* e = s.AddRobot("Walker", {0, 0, 0}, 180);  // facing away: it has to turn first
    ASSERT_NE(e, nullptr);
    float closest = 100;
    for (int i = 0; i < 3000 && player->Damage() == 0; ++i) {
        s.Step();
        closest = std::min(closest, HorizontalDistance(e->hips->Position(), player->Position()));
    }
    EXPECT_LT(closest, 1.5f);
    EXPECT_GT(player->Damage(), 0.0f);
    EXPECT_LT(TiltDegrees(*e->hips), 30.0f);
}

// A robot stops at striking distance, in front of the player's cannons, instead of walking into
// the player's face, and its strikes still land from there. Without an approach distance it walks in.
TEST(RobotPhysics, RobotsStopAtStrikingDistanceAndStillHit) {
    struct Case {
        const char* kind;
        bool keepApproach;
    };
    for (const Case c : {Case{"Walker", true}, Case{"Brawler", true}, Case{"Scout", true},
                         Case{"Flyer", true}, Case{"Walker", false}}) {
        SCOPED_TRACE(std::string(c.kind) + (c.keepApproach ? "" : " without approach distance"));
        RobotScene s;
        Player* player = s.AddPlayer({0, 1.3f, 0}, 0.5f);  // the eye height and body of the levels
        Enemy* e = s.AddRobot(c.kind, {0, 0, 5}, 180);
        ASSERT_NE(e, nullptr);
        const float approach = e->settings.approachDistance;
        ASSERT_GT(approach, 1.0f) << "the cannons reach about a metre ahead of the eye";
        if (!c.keepApproach) e->settings.approachDistance = 0;
        float closest = 100;
        for (int i = 0; i < 1500; ++i) {  // 30 s
            s.Step();
            if (i > 1000)
                closest = std::min(closest, HorizontalDistance(e->hips->Position(), player->Position()));
        }
        if (c.keepApproach) {
            EXPECT_GT(closest, approach * 0.6f);
            EXPECT_LT(HorizontalDistance(e->hips->Position(), player->Position()), approach + 0.6f);
            EXPECT_GT(player->Damage(), 0.0f);
        } else {
            EXPECT_LT(closest, approach - 0.4f);
        }
        EXPECT_FALSE(e->Dead());
    }
}

TEST(RobotPhysics, AWalkerWithoutLegsStopsWalking) {
    // The same walk with and without legs: once they are cut the trunk lies and at most crawls.
    float travelled[2] = {0, 0};
    for (int legless = 0; legless < 2; ++legless) {
        RobotScene s;
        s.AddPlayer({0, 1.2f, 30});
        Enemy* e = s.AddRobot("Walker", {0, 0, 0});
        ASSERT_NE(e, nullptr);
        s.Seconds(1);
        if (legless) {
            // Just past the limit, so that main stays below its own.
            for (engine::Rigidbody* leg : {e->upperLegL.Get(), e->upperLegR.Get()})
                e->OnDamage(leg, e->settings.maxDamage.upperLegL + 1);
            ASSERT_FALSE(e->IsConnected(e->lowerLegL.Get()));
            ASSERT_FALSE(e->Dead()) << "main " << e->GetDamage().main;
        }
        s.Seconds(2);  // the legless one falls and settles
        const Vector3 from = e->hips->Position();
        s.Seconds(6);
        travelled[legless] = HorizontalDistance(e->hips->Position(), from);
        if (legless) {
            EXPECT_LT(e->hips->Position().y, 0.6f) << "it no longer stands";
        }
    }
    EXPECT_GT(travelled[0], 1.5f);
    EXPECT_LT(travelled[1], travelled[0] * 0.5f) << travelled[1] << " against " << travelled[0];
}

TEST(RobotPhysics, AFlyerRisesOutsideTheLandingCylinderAndLandsInsideIt) {
    RobotScene s;
    Player* player = s.AddPlayer({0, 1.2f, 14});
    Enemy* e = s.AddRobot("Flyer", {0, 0, 0});
    ASSERT_NE(e, nullptr);
    float highest = 0;
    float fastestPropeller = 0;
    bool landed = false;
    for (int i = 0; i < 3000 && !landed; ++i) {
        s.Step();
        highest = std::max(highest, e->hips->Position().y);
        fastestPropeller = std::max(fastestPropeller, e->PropellerVelocity());
        const bool inside = HorizontalDistance(e->hips->WorldCenterOfMass(), player->Position()) <
                            e->settings.landCylinderRadius;
        landed = inside && e->GroundPointCount() > 0;
    }
    EXPECT_GT(highest, 2.5f);
    EXPECT_GT(fastestPropeller, 0.0f);
    EXPECT_TRUE(landed);
}

}  // namespace

// A robot standing at striking distance in front of an idle player at the levels' eye height lands
// enough blows to fell it within a minute or two. A scout too small to reach the player's body only
// grazed it (a fifth to a third of the limit a minute) and stood beside an idle player for ever.
TEST(RobotPhysics, ARobotAtStrikingDistanceFellsAnIdlePlayer) {
    float deathDamage = 0;
    {
        test_support::GameScene shipped("Shipped");
        Player* p = shipped.Spawn<Player>("Player/Player", {0, 1.3f, 0});
        ASSERT_NE(p, nullptr);
        deathDamage = p->settings.deathDamage;
    }
    for (const char* kind : {"Walker", "Brawler", "Scout", "Gunner"}) {
        for (uint32_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::string(kind) + " seed " + std::to_string(seed));
            engine::Random::InitState(seed);
            RobotScene s;
            Player* player = s.AddPlayer({0, 1.3f, 0}, 0.5f);  // the levels' eye height and body
            Enemy* e = s.AddRobot(kind, {0, 0, 3}, 180);
            ASSERT_NE(e, nullptr);
            s.Seconds(5);  // walks up
            const float before = player->Damage();
            s.Seconds(60);
            EXPECT_GT(player->Damage() - before, deathDamage / 2);
            EXPECT_FALSE(e->Dead());
        }
    }
}
