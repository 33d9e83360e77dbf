// Ray and sphere casts return every hit in order; start overlaps; closest points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "PhysicsScene.h"

namespace physics_test {
namespace {

std::vector<std::string> Names(const std::vector<RaycastHit>& hits) {
    std::vector<std::string> out;
    for (auto& h : hits) out.push_back(h.collider->node().name);
    return out;
}

// Three unit boxes along +x at 3, 6 and 9, a body sphere at 12, nothing static near the origin.
struct Row : PhysicsScene {
    BoxCollider* near_;
    BoxCollider* mid;
    BoxCollider* far_;
    Rigidbody* ball;
    Row() : PhysicsScene({0, 0, 0}) {
        far_ = StaticBox("Far", {9, 0, 0}, {1, 1, 1});  // created first: order must not follow creation
        mid = StaticBox("Mid", {6, 0, 0}, {1, 1, 1});
        near_ = StaticBox("Near", {3, 0, 0}, {1, 1, 1});
        ball = Sphere("Ball", {12, 0, 0}, 0.5f);
    }
};

TEST(Raycast, ReturnsEveryHitNearestFirstWithPointsNormalsAndBodies) {
    Row s;
    std::vector<RaycastHit> hits;
    ASSERT_EQ(s.world->RaycastAll(Ray({0, 0, 0}, {1, 0, 0}), hits), 4);
    EXPECT_EQ(Names(hits), (std::vector<std::string>{"Near", "Mid", "Far", "Ball"}));
    const float expected[] = {2.5f, 5.5f, 8.5f, 11.5f};
    for (size_t i = 0; i < hits.size(); ++i) {
        EXPECT_NEAR(hits[i].distance, expected[i], 1e-3f) << i;
        EXPECT_NEAR(hits[i].point.x, expected[i], 1e-3f) << i;
        EXPECT_NEAR(hits[i].normal.x, -1, 1e-3f) << i;
    }
    EXPECT_EQ(hits[0].rigidbody, nullptr);
    EXPECT_EQ(hits[3].rigidbody, s.ball);
    EXPECT_EQ(hits[3].node(), &s.ball->node());

    // Bounded: only what lies within the length.
    EXPECT_EQ(s.world->RaycastAll(Ray({0, 0, 0}, {1, 0, 0}), hits, 6.0f), 2);
    EXPECT_EQ(Names(hits), (std::vector<std::string>{"Near", "Mid"}));
    // The other way there is nothing.
    EXPECT_EQ(s.world->RaycastAll(Ray({0, 0, 0}, {-1, 0, 0}), hits), 0);
}

TEST(Raycast, LayerMaskTriggersAndTheColliderTheRayStartsIn) {
    Row s;
    s.mid->node().layer = Layers::kUI;
    s.far_->isTrigger = true;
    s.near_->node().layer = Layers::kIgnoreRaycast;
    std::vector<RaycastHit> hits;
    Ray ray({0, 0, 0}, {1, 0, 0});
    s.world->RaycastAll(ray, hits);
    EXPECT_EQ(Names(hits),
              (std::vector<std::string>{"Mid", "Far", "Ball"}));  // default mask skips "Ignore Raycast"
    s.world->RaycastAll(ray, hits, PhysicsWorld::kUnlimited, Layers::GetMask({"UI"}));
    EXPECT_EQ(Names(hits), (std::vector<std::string>{"Mid"}));
    s.world->RaycastAll(ray, hits, PhysicsWorld::kUnlimited, Layers::kAll, QueryTriggers::Ignore);
    EXPECT_EQ(Names(hits), (std::vector<std::string>{"Near", "Mid", "Ball"}));
    // From inside the middle box: that box is not hit, the ones ahead are.
    s.world->RaycastAll(Ray({6, 0, 0}, {1, 0, 0}), hits, PhysicsWorld::kUnlimited, Layers::kAll);
    EXPECT_EQ(Names(hits), (std::vector<std::string>{"Far", "Ball"}));

    RaycastHit first;
    ASSERT_TRUE(s.world->Raycast(ray, first, PhysicsWorld::kUnlimited, Layers::kAll));
    EXPECT_EQ(first.collider, s.near_);
    RaycastHit buffer[2];
    EXPECT_EQ(s.world->RaycastNonAlloc(ray, buffer, PhysicsWorld::kUnlimited, Layers::kAll), 2);
    EXPECT_EQ(buffer[1].collider, s.mid);
}

TEST(Raycast, CompoundBodyIsHitColliderByCollider) {
    PhysicsScene s({0, 0, 0});
    Node* body = s.NodeAt("Body", {5, 0, 0});
    body->AddComponent<Rigidbody>();
    Node* front = s.NodeAt("Front", {4, 0, 0});
    front->SetParent(body);
    front->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
    Node* back = s.NodeAt("Back", {6, 0, 0});
    back->SetParent(body);
    back->AddComponent<SphereCollider>()->radius = 0.25f;
    std::vector<RaycastHit> hits;
    s.world->RaycastAll(Ray({0, 0, 0}, {1, 0, 0}), hits);
    EXPECT_EQ(Names(hits), (std::vector<std::string>{"Front", "Back"}));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_NEAR(hits[0].distance, 3.75f, 1e-3f);
    EXPECT_NEAR(hits[1].distance, 5.75f, 1e-3f);
    EXPECT_EQ(hits[0].rigidbody, body->GetComponent<Rigidbody>());
    EXPECT_EQ(hits[1].rigidbody, body->GetComponent<Rigidbody>());
    s.world->SphereCastAll(Ray({0, 0.3f, 0}, {1, 0, 0}), 0.2f, hits);
    EXPECT_EQ(Names(hits), (std::vector<std::string>{"Front", "Back"}));
    // Starting inside the body's back collider: that one at distance 0, the front one not ahead.
    s.world->SphereCastAll(Ray({6, 0, 0}, {1, 0, 0}), 0.1f, hits);
    EXPECT_EQ(Names(hits), (std::vector<std::string>{"Back"}));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].distance, 0.0f);
}

TEST(SphereCast, ReportsStartOverlapsFirstThenEverySweptCollider) {
    Row s;
    // Overlapping the start sphere (radius 1 at the origin): one static, one trigger.
    s.StaticBox("Around", {0, 0.8f, 0}, {1, 1, 1});
    BoxCollider* zone = s.StaticBox("Zone", {-0.5f, 0, 0}, {0.5f, 0.5f, 0.5f});
    zone->isTrigger = true;
    // Off the ray's line but within the sphere's reach.
    s.StaticBox("Beside", {7.5f, 1.2f, 0}, {0.5f, 0.5f, 0.5f});
    std::vector<RaycastHit> hits;
    Ray ray({0, 0, 0}, {1, 0, 0});
    s.world->SphereCastAll(ray, 1.0f, hits, PhysicsWorld::kUnlimited, Layers::kAll);
    EXPECT_EQ(Names(hits),
              (std::vector<std::string>{"Around", "Zone", "Near", "Mid", "Beside", "Far", "Ball"}));
    ASSERT_EQ(hits.size(), 7u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(hits[i].distance, 0.0f);
        EXPECT_EQ(hits[i].point, Vector3(0, 0, 0));
        EXPECT_EQ(hits[i].normal, Vector3(-1, 0, 0));
    }
    EXPECT_NEAR(hits[2].distance, 1.5f, 1e-2f);  // sphere surface meets the near face at x = 2.5
    EXPECT_NEAR(hits[2].point.x, 2.5f, 1e-2f);
    EXPECT_NEAR(hits[6].distance, 10.5f, 1e-2f);  // ball surface at 11.5
    // Bounded, and without triggers.
    s.world->SphereCastAll(ray, 1.0f, hits, 5.0f, Layers::kAll, QueryTriggers::Ignore);
    EXPECT_EQ(Names(hits), (std::vector<std::string>{"Around", "Near", "Mid"}));
    // A thin sphere overlaps nothing at its start and passes beside the offset box.
    s.world->SphereCastAll(ray, 0.05f, hits, PhysicsWorld::kUnlimited, Layers::kAll);
    EXPECT_EQ(Names(hits), (std::vector<std::string>{"Near", "Mid", "Far", "Ball"}));
}

// Against turned boxes, capsules and balls, from every side, faces, edges, corners and caps: the
// cast stops where a sphere walked along the ray first comes within its radius of the collider
// (measured by the collider's own nearest point), and hits nothing the walk never touches.
TEST(SphereCast, StopsWhereASphereWalkedAlongTheRayFirstTouches) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1, 1);
    int hitCases = 0, missCases = 0;
    for (int shape = 0; shape < 3; ++shape)
        for (int trial = 0; trial < 60; ++trial) {
            PhysicsScene s({0, 0, 0});
            Node* n = s.NodeAt("Target", {0.2f, -0.1f, 0.3f});
            n->SetRotation(Quaternion::Euler(u(rng) * 180, u(rng) * 180, u(rng) * 180));
            Collider* c = nullptr;
            if (shape == 0) {
                auto* b = n->AddComponent<BoxCollider>();
                b->size = {1.2f, 0.4f, 0.8f};
                c = b;
            } else if (shape == 1) {
                auto* k = n->AddComponent<CapsuleCollider>();
                k->radius = 0.2f;
                k->height = 1.4f;
                k->direction = trial % 3;
                c = k;
            } else {
                auto* b = n->AddComponent<SphereCollider>();
                b->radius = 0.5f;
                c = b;
            }
            const float radius = 0.05f + 0.2f * (u(rng) + 1);
            const Vector3 origin = Vector3(u(rng), u(rng), u(rng)).Normalized() * 4;
            const Vector3 dir = (Vector3(u(rng), u(rng), u(rng)) - origin).Normalized();
            auto gap = [&](float t) {
                Vector3 p = origin + dir * t;
                return (p - c->ClosestPoint(p)).Magnitude() - radius;
            };
            float closest = 1e9f, first = -1;
            for (float t = 0; t < 8; t += 0.002f) {
                closest = std::min(closest, gap(t));
                if (first < 0 && gap(t) <= 0) first = t;
            }
            std::vector<RaycastHit> hits;
            s.world->SphereCastAll(Ray(origin, dir), radius, hits, 8);
            if (closest > 0.005f) {
                EXPECT_TRUE(hits.empty()) << shape << " " << trial;
                ++missCases;
            } else if (closest < -0.005f) {
                ASSERT_EQ(hits.size(), 1u) << shape << " " << trial;
                EXPECT_NEAR(hits[0].distance, first, 3e-3f) << shape << " " << trial;
                // The point is on the collider, a radius from the sphere's centre there.
                Vector3 centre = origin + dir * hits[0].distance;
                EXPECT_NEAR((c->ClosestPoint(hits[0].point) - hits[0].point).Magnitude(), 0, 1e-3f);
                EXPECT_NEAR((centre - hits[0].point).Magnitude(), radius, 2e-3f) << shape << " " << trial;
                EXPECT_NEAR(Vector3::Dot(hits[0].normal, (centre - hits[0].point).Normalized()), 1, 1e-3f);
                ++hitCases;
            }
        }
    EXPECT_GT(hitCases, 30);
    EXPECT_GT(missCases, 30);
}

TEST(Queries, SeeBodiesWhereTheLastStepLeftThem) {
    PhysicsScene s;
    s.Floor();
    Rigidbody* ball = s.Sphere("Ball", {0, 5, 0});
    s.Step(20);
    float y = ball->node().Position().y;
    ASSERT_LT(y, 4.5f);
    RaycastHit hit;
    ASSERT_TRUE(s.world->Raycast(Ray({0, 10, 0}, {0, -1, 0}), hit));
    EXPECT_EQ(hit.collider->node().name, "Ball");
    EXPECT_NEAR(hit.point.y, y + 0.5f, 1e-3f);
}

struct ClosestCase {
    const char* what;
    ColliderShape shape;
    Vector3 query;
    Vector3 expected;
};

class ClosestPointTest : public ::testing::TestWithParam<ClosestCase> {};

// Each collider sits on a node at (1, 2, 3), turned 90 degrees about y (local x -> world -z), scaled 2.
TEST_P(ClosestPointTest, OnTheScaledTurnedCollider) {
    const ClosestCase& c = GetParam();
    PhysicsScene s({0, 0, 0});
    Node* n = s.NodeAt("Shape", {1, 2, 3});
    n->SetRotation(Quaternion::Euler(0, 90, 0));
    n->SetLocalScale({2, 2, 2});
    Collider* col = nullptr;
    if (c.shape == ColliderShape::Sphere) {
        auto* sc = n->AddComponent<SphereCollider>();
        sc->radius = 0.5f;  // world radius 1
        col = sc;
    } else if (c.shape == ColliderShape::Capsule) {
        auto* cc = n->AddComponent<CapsuleCollider>();
        cc->radius = 0.25f;
        cc->height = 2;  // world: radius 0.5, caps 1.5 from the centre along world -z/+z
        cc->direction = 0;
        col = cc;
    } else {
        auto* bc = n->AddComponent<BoxCollider>();
        bc->size = {1, 0.5f, 0.5f};  // world half extents: 1 along z, 0.5 along x and y
        col = bc;
    }
    Vector3 p = PhysicsWorld::ClosestPoint(c.query, *col);
    EXPECT_NEAR(p.x, c.expected.x, 1e-4f) << c.what;
    EXPECT_NEAR(p.y, c.expected.y, 1e-4f) << c.what;
    EXPECT_NEAR(p.z, c.expected.z, 1e-4f) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ClosestPointTest,
    ::testing::Values(ClosestCase{"SphereOutside", ColliderShape::Sphere, {1, 7, 3}, {1, 3, 3}},
                      ClosestCase{"SphereInside", ColliderShape::Sphere, {1.2f, 2, 3}, {1.2f, 2, 3}},
                      ClosestCase{"CapsuleBeyondCap", ColliderShape::Capsule, {1, 2, -10}, {1, 2, 1}},
                      ClosestCase{"CapsuleSide", ColliderShape::Capsule, {4, 2, 3.5f}, {1.5f, 2, 3.5f}},
                      ClosestCase{"BoxCorner", ColliderShape::Box, {5, 5, 10}, {1.5f, 2.5f, 4}},
                      ClosestCase{"BoxFace", ColliderShape::Box, {1, 2, -3}, {1, 2, 2}},
                      ClosestCase{"BoxInside", ColliderShape::Box, {1.1f, 2.1f, 3.5f}, {1.1f, 2.1f, 3.5f}}),
    [](const ::testing::TestParamInfo<ClosestCase>& p) { return std::string(p.param.what); });

TEST(ColliderBounds, CoverTheTurnedScaledShape) {
    PhysicsScene s({0, 0, 0});
    Node* n = s.NodeAt("Box", {1, 2, 3});
    n->SetRotation(Quaternion::Euler(0, 90, 0));
    n->SetLocalScale({2, 2, 2});
    auto* box = n->AddComponent<BoxCollider>();
    box->size = {1, 0.5f, 0.5f};
    box->center = {0.5f, 0, 0};  // world: 1 along -z
    Bounds b = box->bounds();
    EXPECT_NEAR(b.center.z, 2, 1e-4f);
    EXPECT_NEAR(b.size.x, 1, 1e-4f);
    EXPECT_NEAR(b.size.y, 1, 1e-4f);
    EXPECT_NEAR(b.size.z, 2, 1e-4f);
}

}  // namespace
}  // namespace physics_test
