// The bot's hand against a stand-in of the player's drag aiming: the aim goal takes every drag turn
// the way the player applies it, and the body is the goal (a perfect follower).
#include <gtest/gtest.h>

#include <vector>

#include "app/bot/AimBot.h"

using bot::AimBot;
using bot::ChooseTarget;
using bot::Finger;
using bot::FingerAction;
using bot::Observation;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

namespace {

struct FakePlayer {
    Quaternion goal = Quaternion::Identity();
    Vector2 last;
    bool down = false;
    int shots = 0;

    void Apply(const Finger& f, const Observation& o) {
        switch (f.action) {
            case FingerAction::Down:
                down = true;
                last = f.position;
                break;
            case FingerAction::Move:
                EXPECT_TRUE(down);
                goal = goal * bot::DragTurn(last, f.position, o.dragFactor, o.screen);
                last = f.position;
                break;
            case FingerAction::Up:
                EXPECT_TRUE(down);
                down = false;
                if (o.fireOnUp) ++shots;
                break;
            case FingerAction::None:
                break;
        }
    }
    float ErrorTo(Vector3 target) const { return Vector3::Angle(goal * Vector3::Forward(), target); }
};

Observation Observe(const FakePlayer& p, const std::vector<Vector3>& targets, float dragFactor,
                    bool fireOnUp) {
    Observation o;
    o.playing = true;
    o.aim = p.goal;
    o.viewAxis = p.goal * Vector3::Forward();
    o.targets = targets;
    o.screen = {1080, 2340, 1.2f};
    o.dragFactor = dragFactor;
    o.fireOnUp = fireOnUp;
    o.lockedOn = p.ErrorTo(targets.front()) < 3;
    o.energyFull = true;
    return o;
}

TEST(AimBot, TurnsTheAimOntoATargetAnywhereAround) {
    // Behind, to the side, above, below and behind-left, with plain, reversed and strong drags.
    const Vector3 targets[] = {{0, 0, -10}, {10, 0, 0}, {-3, 6, 4}, {2, -3, 8}, {-7, 1, -7}};
    const float factors[] = {1.0f, -2.0f, 3.0f, -0.5f};
    for (float k : factors) {
        for (Vector3 t : targets) {
            FakePlayer p;
            AimBot hand;
            const std::vector<Vector3> list = {t};
            int frames = 0;
            for (; frames < 600 && !(p.down && p.ErrorTo(t) < 1); ++frames) {
                Observation o = Observe(p, list, k, false);
                p.Apply(hand.Step(o), o);
            }
            EXPECT_LT(p.ErrorTo(t), 1) << "factor " << k << " target " << t.x << "," << t.y << "," << t.z;
            // Held aim: the hand stops dragging once on target.
            for (int i = 0; i < 10; ++i) {
                Observation o = Observe(p, list, k, false);
                p.Apply(hand.Step(o), o);
            }
            EXPECT_LT(p.ErrorTo(t), 1);
        }
    }
}

TEST(AimBot, ManualFireLiftsTheFingerOnceLockedOn) {
    FakePlayer p;
    AimBot hand;
    const std::vector<Vector3> list = {{8, 0, 3}};
    int lastUp = -1000;
    for (int i = 0; i < 300; ++i) {
        Observation o = Observe(p, list, -2, true);
        const Finger f = hand.Step(o);
        // A shot's lift lasts long enough for a fixed step to see the finger up.
        if (f.action == FingerAction::Down) {
            EXPECT_GT(i - lastUp, AimBot::kReleaseFrames) << "frame " << i;
        }
        if (f.action == FingerAction::Up) lastUp = i;
        p.Apply(f, o);
    }
    EXPECT_GT(p.shots, 10);
    EXPECT_LT(p.ErrorTo(list.front()), AimBot::kFireTolerance);
}

TEST(AimBot, LiftsAndKeepsStillWithNothingToAimAt) {
    FakePlayer p;
    AimBot hand;
    std::vector<Vector3> list = {{1, 0, 8}};
    for (int i = 0; i < 5; ++i) {
        Observation o = Observe(p, list, 1, false);
        p.Apply(hand.Step(o), o);
    }
    ASSERT_TRUE(p.down);
    Observation none = Observe(p, list, 1, false);
    none.targets = {};
    EXPECT_EQ(hand.Step(none).action, FingerAction::Up);
    EXPECT_EQ(hand.Step(none).action, FingerAction::None);
    Observation dead = Observe(p, list, 1, false);
    dead.playing = false;
    EXPECT_EQ(hand.Step(dead).action, FingerAction::None);
}

TEST(AimBot, ChoosesTheTargetNearestTheViewAxis) {
    const Vector3 eye{0, 1, 0}, ahead{0, 0, 1};
    struct Case {
        std::vector<Vector3> targets;
        int expected;
    } cases[] = {
        {{}, -1},
        {{{0, 1, -5}, {3, 1, 3}, {-5, 1, 1}}, 1},  // 45 degrees beats 79 and 180
        {{{0, 1, 20}, {0, 1, 5}}, 1},              // same direction: the nearer one
        {{{1, 1, 5}, {-1, 1, 5}}, 0},              // a true tie: the first
        {{eye, {0, 1, -3}}, 1},                    // one at the eye itself is no direction
    };
    for (const Case& c : cases) EXPECT_EQ(ChooseTarget(eye, ahead, c.targets), c.expected);
}

}  // namespace
