// Bad settings from templates: logged once, naming the component and node, then skipped.
#include <gtest/gtest.h>

#include "PhysicsScene.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsRegistration.h"
#include "engine/scene/Template.h"

namespace physics_test {
namespace {

// Feeds invalid physics settings to components, once through a parsed template and once by
// changing live objects, and checks that each mistake is logged a single time while the remaining
// bodies keep simulating. The fixture fills the registry that the template loader works from,
// PhysicsScene steps the world, and LogCapture gathers the messages that the tests count. The
// capture has to exist before the bad values reach a step, or the counts would miss them.
constexpr const char* kLevel = R"({
  "name": "Level",
  "children": [
    {"name": "Heavy", "position": [0, 5, 0],
     "components": [{"type": "Rigidbody", "mass": -1}, {"type": "SphereCollider", "radius": 0.5}]},
    {"name": "Flat", "position": [3, 0, 0], "components": [{"type": "BoxCollider", "size": [2, 0, 2]}]},
    {"name": "Dot", "position": [6, 5, 0],
     "components": [{"type": "Rigidbody", "drag": 0}, {"type": "SphereCollider", "radius": 0}]},
    {"name": "Arm", "position": [9, 5, 0],
     "components": [{"type": "Rigidbody"}, {"type": "SphereCollider"},
                    {"type": "CharacterJoint", "connectedBody": {"ref": "Heavy"}}]},
    {"name": "Loose", "position": [12, 5, 0], "components": [{"type": "SphereCollider"}, {"type": "HingeJoint"}]},
    {"name": "Good", "position": [15, 5, 0],
     "components": [{"type": "Rigidbody", "mass": 2}, {"type": "CapsuleCollider", "direction": 2}]}
  ]
})";

class BadInput : public ::testing::Test {
protected:
    // The errors here are expected, so they are kept off the console. The echo setting is shared
    // by the whole process, so TearDown must turn it back on for later tests.
    void SetUp() override {
        Log::SetConsoleEcho(false);
        RegisterPhysicsComponents(registry);
    }
    void TearDown() override { Log::SetConsoleEcho(true); }
    ComponentRegistry registry;
};

// The level's nodes stand 3 apart along x at z = 0, so a vertical ray from y = 20 tests one node's
// column, picked by its x.
bool HitsSomethingBelow(PhysicsWorld& w, float x) {
    RaycastHit hit;
    return w.Raycast(Ray({x, 20, 0}, {0, -1, 0}), hit);
}

TEST_F(BadInput, TemplateWithBadBodiesCollidersAndJointsLogsEachOnceAndRunsTheRest) {
    TemplateLoader loader(registry, nullptr);
    std::shared_ptr<Template> level = loader.Parse(kLevel, "Levels/Bad");
    ASSERT_TRUE(level);
    PhysicsScene s;
    LogCapture log;
    Node* root = level->Instantiate(s.scene);
    // There is no floor, so 50 steps take falling bodies from y = 5 to below 0, and an error
    // repeated per step would swell the count.
    s.Step(50);

    EXPECT_TRUE(log.Contains(LogType::Error, "Rigidbody 'Level/Heavy': mass -1 is not positive"));
    EXPECT_TRUE(log.Contains(LogType::Error, "BoxCollider 'Level/Flat': size is not positive"));
    EXPECT_TRUE(log.Contains(LogType::Error, "SphereCollider 'Level/Dot': size is not positive"));
    EXPECT_TRUE(
        log.Contains(LogType::Error, "CharacterJoint 'Level/Arm': connected body 'Level/Heavy' is skipped"));
    EXPECT_TRUE(log.Contains(LogType::Error, "HingeJoint 'Level/Loose': there is no Rigidbody on its node"));
    EXPECT_EQ(log.Count(LogType::Error), 5);  // once each, not once per step

    Node* heavy = root->Find("Heavy");
    EXPECT_FALSE(s.world->IsSimulated(*heavy->GetComponent<Rigidbody>()));
    EXPECT_EQ(heavy->Position(), Vector3(0, 5, 0));
    EXPECT_FALSE(HitsSomethingBelow(*s.world, 0));  // its collider is skipped with it
    EXPECT_FALSE(HitsSomethingBelow(*s.world, 3));  // the flat box takes no part
    // A body whose only collider is bad still falls; the joint that named a skipped body holds nothing.
    EXPECT_LT(root->Find("Dot")->Position().y, 0);
    // A joint with no connected body holds to the world, so treating the skipped body as none
    // would leave Arm hanging near y = 5.
    EXPECT_LT(root->Find("Arm")->Position().y, 0);
    EXPECT_LT(root->Find("Good")->Position().y, 0);
    EXPECT_EQ(root->Find("Loose")->Position(), Vector3(12, 5, 0));
    EXPECT_TRUE(HitsSomethingBelow(*s.world, 12));  // a jointless static collider is fine
}

TEST_F(BadInput, BadValuesSetAtRunTime) {
    PhysicsScene s;
    LogCapture log;
    Rigidbody* ball = s.Sphere("Ball", {0, 5, 0});
    // Joining with a valid mass first gives the world a value to fall back on; Heavy, bad from the
    // start, had none and was skipped.
    s.Step();
    ball->mass = -3;
    s.Step(3);
    EXPECT_TRUE(log.Contains(LogType::Error, "Rigidbody 'Ball': mass -3 is not positive; keeping 1"));
    EXPECT_TRUE(s.world->IsSimulated(*ball));
    ball->AddForce({2, 0, 0}, ForceMode::Impulse);
    s.Step();
    EXPECT_NEAR(ball->Velocity().x, 2, 1e-5f);  // still mass 1

    auto* joint = ball->node().AddComponent<FixedJoint>();
    joint->connectedBody.pendingPath = "Nowhere";  // a reference that never resolved
    s.Step(2);
    EXPECT_TRUE(log.Contains(LogType::Error, "FixedJoint 'Ball': connected body 'Nowhere' is missing"));
    joint->connectedBody.pendingPath.clear();
    // A different mistake on the same joint is reported anew, although the joint has already
    // logged one.
    joint->connectedBody = ball;
    s.Step(2);
    EXPECT_TRUE(log.Contains(LogType::Error, "FixedJoint 'Ball': it is connected to its own body"));

    auto* shrunk = ball->node().GetComponent<SphereCollider>();
    shrunk->radius = 0;
    s.Step(2);
    EXPECT_TRUE(log.Contains(LogType::Error, "SphereCollider 'Ball': size is not positive"));
    // Mass, missing body, own body and size make four; the layer error below comes after this
    // count.
    EXPECT_EQ(log.Count(LogType::Error), 4);
    s.world->IgnoreLayerCollision(3, 40);
    EXPECT_TRUE(log.Contains(LogType::Error, "layers must be 0..31"));
}

}  // namespace
}  // namespace physics_test
