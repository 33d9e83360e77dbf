// The boxes a step leaves for queries follow every move made before the next step.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "PhysicsScene.h"

namespace physics_test {
namespace {

struct MoveCase {
    const char* what;
    bool kinematic;
    bool byNode;  // moved through its node, else through Rigidbody::SetPosition
};

class MoveAfterQuery : public ::testing::TestWithParam<MoveCase> {};

// A body moved between a query and the next step meets what it was moved onto in that step, and a
// query after that step no longer finds it where it was.
TEST_P(MoveAfterQuery, TheStepSeesTheMove) {
    const MoveCase& c = GetParam();
    PhysicsScene s({0, 0, 0});
    Rigidbody* ball = s.Sphere("Ball", {0, 0, 0});
    ball->isKinematic = c.kinematic;
    Rigidbody* probe = s.Sphere("Probe", {6, 3, 0});  // a kinematic body reports against dynamic ones
    std::vector<Recorder::Call> log, probeLog;
    Record(&ball->node(), log);
    Record(&probe->node(), probeLog);
    s.Step(2);

    RaycastHit hit;
    ASSERT_TRUE(s.world->Raycast(Ray({0, 5, 0}, {0, -1, 0}), hit));
    ASSERT_EQ(hit.collider->node().name, "Ball");
    if (c.byNode)
        ball->node().SetPosition({6, 2.5f, 0});
    else
        ball->SetPosition({6, 2.5f, 0});
    s.Step();

    const auto met = [](const std::vector<Recorder::Call>& calls, const char* other) {
        return std::any_of(calls.begin(), calls.end(), [&](const Recorder::Call& call) {
            return call.kind == "enter" && call.other == other;
        });
    };
    EXPECT_TRUE(met(log, "Probe") || met(probeLog, "Ball")) << c.what;
    EXPECT_FALSE(s.world->Raycast(Ray({0, 5, 0}, {0, -1, 0}), hit)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Bodies, MoveAfterQuery,
                         ::testing::Values(MoveCase{"dynamic, by its body", false, false},
                                           MoveCase{"dynamic, by its node", false, true},
                                           MoveCase{"kinematic, by its node", true, true}),
                         [](const auto& param) { return std::to_string(param.index); });

}  // namespace
}  // namespace physics_test
