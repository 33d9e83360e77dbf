// Contact reports: enter then stay, both sides, compound bodies, triggers, ordering, layers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "PhysicsScene.h"
#include "engine/core/Log.h"

namespace physics_test {
namespace {

std::vector<std::string> Kinds(const std::vector<Recorder::Call>& log) {
    std::vector<std::string> out;
    for (auto& c : log) out.push_back(c.kind);
    return out;
}

TEST(ContactReports, EnterOnceThenStayEveryStepThenEnterAgainAfterLeaving) {
    PhysicsScene s;
    BoxCollider* floor = s.Floor();
    Rigidbody* ball = s.Sphere("Ball", {0, 0.7f, 0});
    std::vector<Recorder::Call> ballLog, floorLog;
    Record(&ball->node(), ballLog);
    Record(&floor->node(), floorLog);

    s.Step(60);
    ASSERT_GE(ballLog.size(), 30u);
    EXPECT_EQ(ballLog[0].kind, "enter");
    for (size_t i = 1; i < ballLog.size(); ++i) EXPECT_EQ(ballLog[i].kind, "stay") << "call " << i;
    EXPECT_EQ(Kinds(floorLog), Kinds(ballLog));  // the static side hears the same

    // Seen from each side: the other collider and body, normals pointing at the receiver.
    const Recorder::Call& enter = ballLog[0];
    EXPECT_EQ(enter.other, "Floor");
    EXPECT_EQ(enter.otherBody, nullptr);
    ASSERT_FALSE(enter.contacts.empty());
    EXPECT_NEAR(enter.contacts[0].normal.y, 1, 1e-3f);
    EXPECT_NEAR(enter.contacts[0].point.y, 0, 0.05f);
    EXPECT_LE(enter.contacts[0].separation, 0);
    EXPECT_EQ(enter.contacts[0].thisCollider, ball->node().GetComponent<Collider>());
    EXPECT_EQ(enter.contacts[0].otherCollider, floor);
    EXPECT_LT(enter.relativeVelocity.y, -1);  // it was falling before the step
    EXPECT_EQ(floorLog[0].otherBody, ball);
    EXPECT_NEAR(floorLog[0].contacts[0].normal.y, -1, 1e-3f);

    // Lifted away: silence; landing again is a new contact.
    ball->SetPosition({0, 3, 0});
    ball->SetVelocity({});
    ballLog.clear();
    s.Step(3);
    EXPECT_TRUE(ballLog.empty());
    s.Step(60);
    ASSERT_FALSE(ballLog.empty());
    EXPECT_EQ(ballLog[0].kind, "enter");
    std::vector<std::string> kinds = Kinds(ballLog);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "enter"), 1);
}

TEST(ContactReports, CompoundBodyReportsToTheBodyNodeAndTheTouchingColliderNode) {
    PhysicsScene s;
    s.Floor();
    Node* body = s.NodeAt("Body", {0, 1.2f, 0});
    auto* rb = body->AddComponent<Rigidbody>();
    body->AddComponent<SphereCollider>()->radius = 0.3f;
    Node* foot = s.NodeAt("Foot", {0, 0.6f, 0}, nullptr);
    foot->SetParent(body);
    foot->AddComponent<BoxCollider>()->size = {1, 0.2f, 1};
    std::vector<Recorder::Call> bodyLog, footLog;
    Record(body, bodyLog);
    Record(foot, footLog);

    s.Step(40);
    ASSERT_FALSE(bodyLog.empty());
    ASSERT_FALSE(footLog.empty());
    EXPECT_EQ(bodyLog[0].kind, "enter");
    EXPECT_EQ(footLog[0].kind, "enter");
    EXPECT_EQ(bodyLog[0].contacts[0].thisCollider, foot->GetComponent<Collider>());
    // The foot rests on the floor: the body settles with the foot's underside at 0.
    EXPECT_NEAR(foot->Position().y, 0.1f, 0.03f);
    EXPECT_TRUE(s.world->IsSimulated(*rb));
}

// Two bodies of two solids each: the contact names the touching solid on both sides, whichever
// solids of either body are near each other.
TEST(ContactReports, CompoundBodiesTouchingNameTheirTouchingSolids) {
    PhysicsScene s;
    s.Floor();
    Node* lower = s.NodeAt("Lower", {0, 0.5f, 0});
    lower->AddComponent<Rigidbody>();
    lower->AddComponent<BoxCollider>()->size = {1, 1, 1};
    Node* top = s.NodeAt("Top", {0, 1.3f, 0});
    top->SetParent(lower);
    top->AddComponent<SphereCollider>()->radius = 0.3f;
    Node* upper = s.NodeAt("Upper", {0.05f, 2.6f, 0});
    upper->AddComponent<Rigidbody>();
    upper->AddComponent<SphereCollider>()->radius = 0.3f;
    Node* foot = s.NodeAt("Foot", {0.05f, 2.1f, 0});
    foot->SetParent(upper);
    foot->AddComponent<BoxCollider>()->size = {0.6f, 0.2f, 0.6f};
    std::vector<Recorder::Call> upperLog, lowerLog;
    Record(upper, upperLog);
    Record(lower, lowerLog);

    s.Step(30);
    auto first = [](const std::vector<Recorder::Call>& log,
                    const std::string& other) -> const Recorder::Call* {
        for (const auto& c : log)
            if (c.kind == "enter" && c.other == other) return &c;
        return nullptr;
    };
    const Recorder::Call* fromUpper = first(upperLog, "Top");
    const Recorder::Call* fromLower = first(lowerLog, "Foot");
    ASSERT_NE(fromUpper, nullptr);
    ASSERT_NE(fromLower, nullptr);
    ASSERT_FALSE(fromUpper->contacts.empty());
    ASSERT_FALSE(fromLower->contacts.empty());
    EXPECT_EQ(fromUpper->contacts[0].thisCollider, foot->GetComponent<Collider>());
    EXPECT_EQ(fromUpper->contacts[0].otherCollider, top->GetComponent<Collider>());
    EXPECT_EQ(fromLower->contacts[0].thisCollider, top->GetComponent<Collider>());
    EXPECT_EQ(fromLower->contacts[0].otherCollider, foot->GetComponent<Collider>());
    EXPECT_GT(fromUpper->contacts[0].normal.y, 0.5f);  // pushes the upper body up
    // The foot stands on the sphere: neither falls through the other.
    EXPECT_GT(foot->Position().y, top->Position().y + 0.3f);
}

TEST(ContactReports, CallsComeInCreationOrder) {
    PhysicsScene s;
    BoxCollider* floor = s.Floor();
    std::vector<Recorder::Call> log;
    Record(&floor->node(), log);
    Rigidbody* a = s.Sphere("A", {-2, 0.6f, 0});
    Rigidbody* b = s.Sphere("B", {2, 0.6f, 0});
    Record(&b->node(), log);  // recorders added in the other order
    Record(&a->node(), log);
    s.Step(15);
    ASSERT_GE(log.size(), 4u);
    // Floor (first created) with A, then floor with B; in each pair the older side first.
    EXPECT_EQ(log[0].self + ">" + log[0].other, "Floor>A");
    EXPECT_EQ(log[1].self + ">" + log[1].other, "A>Floor");
    EXPECT_EQ(log[2].self + ">" + log[2].other, "Floor>B");
    EXPECT_EQ(log[3].self + ">" + log[3].other, "B>Floor");
}

// What tools read of the last step's contacts: a resting ball's points on the floor, their normal
// along the floor's up, and impulses that carry its weight; a trigger overlap and a ball in the air
// are no contacts.
TEST(ContactReports, TheLastStepsContactsCountAndSampleTouchingSolidsOnly) {
    const struct {
        const char* what;
        bool floor, zone;
        float ballY;
        int manifolds;
    } cases[] = {
        {"resting on the floor", true, false, 0.5f, 1},
        {"resting inside a trigger on the floor", true, true, 0.5f, 1},
        {"falling through a trigger", false, true, 1.0f, 0},
        {"in the air above the floor", true, false, 30.0f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsScene s;
        if (c.floor) s.Floor();
        if (c.zone) s.StaticBox("Zone", {0, 0.5f, 0}, {4, 3, 4})->isTrigger = true;
        s.Sphere("Ball", {0, c.ballY, 0}, 0.5f, 2);
        s.Step(c.ballY > 10 ? 1 : 60);
        const PhysicsWorld::ContactCounts counts = s.world->LastStepContacts();
        EXPECT_EQ(counts.manifolds, c.manifolds);
        EXPECT_EQ(counts.points > 0, c.manifolds > 0);
        std::array<PhysicsWorld::ContactSample, 8> samples;
        const int n = s.world->LastStepContactSamples(samples);
        EXPECT_EQ(n, std::min(counts.points, 8));
        float impulse = 0;
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(std::fabs(samples[static_cast<size_t>(i)].normal.y), 1, 1e-3f);
            EXPECT_NEAR(samples[static_cast<size_t>(i)].point.y, 0, 0.02f);
            impulse += samples[static_cast<size_t>(i)].impulse;
        }
        if (c.manifolds > 0) {
            EXPECT_NEAR(impulse, 2 * 9.81f * kDt, 0.2f * 2 * 9.81f * kDt);
        }
    }
    // A buffer too small for the points takes what fits.
    PhysicsScene s;
    s.Floor();
    s.Sphere("A", {0, 0.5f, 0});
    s.Sphere("B", {3, 0.5f, 0});
    s.Step(60);
    ASSERT_GE(s.world->LastStepContacts().points, 2);
    std::array<PhysicsWorld::ContactSample, 1> one;
    EXPECT_EQ(s.world->LastStepContactSamples(one), 1);
}

TEST(ContactReports, TriggerEntersOnceForBothSidesAndDoesNotStopTheBody) {
    PhysicsScene s;
    BoxCollider* zone = s.StaticBox("Zone", {0, 0, 0}, {4, 1, 4});
    zone->isTrigger = true;
    Rigidbody* ball = s.Sphere("Ball", {0, 3, 0});
    std::vector<Recorder::Call> ballLog, zoneLog;
    Record(&ball->node(), ballLog);
    Record(&zone->node(), zoneLog);
    s.Step(80);
    ASSERT_EQ(ballLog.size(), 1u);
    EXPECT_EQ(ballLog[0].kind, "trigger");
    EXPECT_EQ(ballLog[0].other, "Zone");
    ASSERT_EQ(zoneLog.size(), 1u);
    EXPECT_EQ(zoneLog[0].other, "Ball");
    EXPECT_EQ(zoneLog[0].otherBody, ball);
    EXPECT_LT(ball->node().Position().y, -3);  // fell through
}

TEST(ContactReports, TriggerOnABodyChildReachesTheBodyNodeAndTheTarget) {
    PhysicsScene s({0, 0, 0});
    BoxCollider* target = s.StaticBox("Target", {5, 0, 0}, {1, 1, 1});
    Rigidbody* shot = s.Sphere("Shot", {0, 0, 0}, 0.1f);
    Node* fuse = s.NodeAt("Fuse", {0, 0, 0});
    fuse->SetParent(&shot->node());
    auto* fuseTrigger = fuse->AddComponent<SphereCollider>();
    fuseTrigger->radius = 1;
    fuseTrigger->isTrigger = true;
    std::vector<Recorder::Call> shotLog, fuseLog, targetLog;
    Record(&shot->node(), shotLog);
    Record(fuse, fuseLog);
    Record(&target->node(), targetLog);
    shot->SetVelocity({10, 0, 0});
    s.Step(25);  // the fuse reaches the target at x = 3.5, the shot itself at 4.4
    ASSERT_FALSE(shotLog.empty());
    EXPECT_EQ(shotLog[0].kind, "trigger");
    EXPECT_EQ(shotLog[0].other, "Target");
    ASSERT_EQ(fuseLog.size(), 1u);
    EXPECT_EQ(fuseLog[0].other, "Target");
    ASSERT_FALSE(targetLog.empty());
    EXPECT_EQ(targetLog[0].kind, "trigger");
    EXPECT_EQ(targetLog[0].other, "Fuse");
    // Its own solid collider never counts as entering its own trigger.
    for (auto& c : shotLog) EXPECT_NE(c.other, "Shot");
    // The shot then hits the target itself.
    bool hit = false;
    for (auto& c : shotLog) hit = hit || c.kind == "enter";
    EXPECT_TRUE(hit);
}

// A blast: a sphere trigger on a kinematic shot, grown a little every step. Each collider it
// reaches is entered once, nearest first, whether it has a body or not.
TEST(ContactReports, GrowingTriggerEntersEachColliderOnceWhenItReachesIt) {
    PhysicsScene s({0, 0, 0});
    Rigidbody* shot = s.Sphere("Shot", {0, 0, 0}, 0.05f);
    shot->isKinematic = true;
    Node* blastNode = s.NodeAt("Blast", {0, 0, 0}, &shot->node());
    auto* blast = blastNode->AddComponent<SphereCollider>();
    blast->isTrigger = true;
    blast->radius = 0.1f;
    std::vector<Recorder::Call> log;
    Record(blastNode, log);
    const char* names[] = {"Arm", "Leg", "Head"};
    for (int i = 0; i < 3; ++i) {
        Rigidbody* part = s.Sphere(names[i], {1.0f + i, 0, 0}, 0.25f);  // near side at 0.75, 1.75, 2.75
        part->useGravity = false;
    }
    s.StaticBox("Wall", {0, 0, -2.0f}, {1, 1, 1});  // near side at 1.5
    std::vector<int> enteredAt;
    for (int step = 0; step < 40; ++step) {
        blast->radius = 0.1f + 0.1f * step;
        size_t before = log.size();
        s.Step();
        for (size_t i = before; i < log.size(); ++i) enteredAt.push_back(step);
    }
    std::vector<std::string> order;
    for (auto& c : log) order.push_back(c.other);
    EXPECT_EQ(order, (std::vector<std::string>{"Arm", "Wall", "Leg", "Head"}));
    // Radius 0.1 + 0.1 * step first passes 0.75, 1.5, 1.75 and 2.75 at steps 7, 14, 17 and 27.
    EXPECT_EQ(enteredAt, (std::vector<int>{7, 14, 17, 27}));
}

// A blast that appears around a robot-like body, deep past every margin: each of the body's
// colliders (a capsule and a box, both well inside) is entered once, and again only after leaving.
TEST(ContactReports, TriggerSwallowingACompoundBodyEntersEachColliderOnce) {
    PhysicsScene s({0, 0, 0});
    Node* body = s.NodeAt("Body", {0, 0, 0});
    body->AddComponent<Rigidbody>()->useGravity = false;
    auto* leg = s.NodeAt("Leg", {0, -0.3f, 0}, body)->AddComponent<CapsuleCollider>();
    leg->radius = 0.1f;
    leg->height = 0.6f;
    s.NodeAt("Foot", {0, -0.6f, 0.1f}, body)->AddComponent<BoxCollider>()->size = {0.2f, 0.1f, 0.3f};
    Node* blastNode = s.NodeAt("Blast", {0, -0.4f, 0});
    auto* blast = blastNode->AddComponent<SphereCollider>();
    blast->isTrigger = true;
    blast->radius = 2;
    std::vector<Recorder::Call> log;
    Record(blastNode, log);
    s.Step(5);
    std::vector<std::string> entered;
    for (auto& c : log) entered.push_back(c.other);
    std::sort(entered.begin(), entered.end());
    EXPECT_EQ(entered, (std::vector<std::string>{"Foot", "Leg"}));
    EXPECT_EQ(Kinds(log), (std::vector<std::string>{"trigger", "trigger"}));
    blastNode->SetPosition({10, 0, 0});
    s.Step(2);
    blastNode->SetPosition({0, 0, 0});
    s.Step(2);
    EXPECT_EQ(log.size(), 4u);
}

TEST(ContactReports, IgnoredLayersPassThroughSilently) {
    PhysicsScene s;
    BoxCollider* floor = s.Floor();
    floor->node().layer = 9;
    Rigidbody* ghost = s.Sphere("Ghost", {0, 1, 0});
    ghost->node().layer = 8;
    Rigidbody* solid = s.Sphere("Solid", {3, 1, 0});
    s.world->IgnoreLayerCollision(8, 9);
    EXPECT_TRUE(s.world->GetIgnoreLayerCollision(9, 8));
    std::vector<Recorder::Call> log;
    Record(&ghost->node(), log);
    s.Step(60);
    EXPECT_TRUE(log.empty());
    EXPECT_LT(ghost->node().Position().y, -1);
    EXPECT_NEAR(solid->node().Position().y, 0.5f, 0.03f);

    // Turned back on for bodies already in the world.
    s.world->IgnoreLayerCollision(8, 9, false);
    ghost->SetPosition({0, 1, 0});
    ghost->SetVelocity({});
    s.Step(60);
    EXPECT_NEAR(ghost->node().Position().y, 0.5f, 0.03f);
    EXPECT_FALSE(log.empty());
}

TEST(ContactReports, KinematicBodiesReportOnlyAgainstDynamicOnes) {
    PhysicsScene s({0, 0, 0});
    BoxCollider* wall = s.StaticBox("Wall", {2, 0, 0}, {1, 4, 4});
    Rigidbody* pusher = s.Sphere("Pusher", {0, 0, 0});
    pusher->isKinematic = true;
    Rigidbody* ball = s.Sphere("Ball", {-2, 0, 0});
    std::vector<Recorder::Call> pusherLog, wallLog;
    Record(&pusher->node(), pusherLog);
    Record(&wall->node(), wallLog);
    // Driven by its node into the wall: no report, no push back.
    for (int i = 0; i < 20; ++i) {
        pusher->node().SetPosition({i * 0.05f, 0, 0});
        s.Step();
    }
    EXPECT_TRUE(pusherLog.empty());
    EXPECT_TRUE(wallLog.empty());
    EXPECT_NEAR(pusher->node().Position().x, 0.95f, 1e-6f);
    // Moved back into the ball: the ball is pushed and both report.
    for (int i = 0; i < 40; ++i) {
        pusher->node().SetPosition({0.95f - i * 0.08f, 0, 0});
        s.Step();
    }
    EXPECT_FALSE(pusherLog.empty());
    EXPECT_LT(ball->Velocity().x, -0.5f);
}

// Stepping the world from inside its own contact report is a programmer error: the debug and
// sanitizer builds stop there; the others log it and finish the step they were in.
struct SteppingRecorder final : Component {
    ENGINE_COMPONENT(SteppingRecorder)
public:
    PhysicsWorld* world = nullptr;
    int reports = 0;
    void OnCollisionEnter(const Collision&) override {
        ++reports;
        world->Step(kDt);
    }
};

TEST(ContactReportsDeathTest, SteppingFromInsideAReportIsCaught) {
    PhysicsScene s;
    s.Floor();
    Rigidbody* ball = s.Sphere("Ball", {0, 0.7f, 0});
    auto* stepper = ball->node().AddComponent<SteppingRecorder>();
    stepper->world = s.world;
#if defined(BRAWNFIRE_ASSERTIONS)
    EXPECT_DEATH(s.Step(60), "PhysicsWorld.Step called from inside a physics report");
#else
    engine::LogCapture log;
    s.Step(60);
    EXPECT_EQ(stepper->reports, 1);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "called from inside a physics report; ignored"));
#endif
}

}  // namespace
}  // namespace physics_test
