// A running world allocates nothing per step: not in our layer, not inside Bullet.
#include <LinearMath/btAlignedAllocator.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "PhysicsScene.h"
#include "engine/physics/detail/BulletPool.h"
#include "tests/support/AllocationCounter.h"

namespace physics_test {
namespace {

// Counts reports without storing them.
struct Tally final : Component {
    ENGINE_COMPONENT(Tally)
public:
    int calls = 0;
    void OnCollisionEnter(const Collision& c) override { calls += c.ContactCount() > 0; }
    void OnCollisionStay(const Collision& c) override { calls += c.ContactCount() > 0; }
    void OnTriggerEnter(Collider&) override { ++calls; }
};

// Bullet's small blocks come back from the engine's pool without the heap; what does reach the heap
// beneath it (a free list run dry, a block too large for the pool) is still counted.
TEST(Allocation, BulletBlocksReachingTheHeapAreCountedBeneathThePool) {
    ASSERT_TRUE(g_bulletCounted);
    constexpr size_t kObject = 100;
    engine::detail::ReserveBulletBlocks(kObject, 32);
    const int room = engine::detail::FreeBulletBlocks(kObject);
    ASSERT_GE(room, 32);
    std::vector<void*> blocks;
    blocks.reserve(static_cast<size_t>(room) + 1);
    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < room; ++i) blocks.push_back(btAlignedAlloc(kObject, 16));
    const long fromPool = g_allocations.load();
    blocks.push_back(btAlignedAlloc(kObject, 16));  // the free list is dry now
    const long refill = g_allocations.load() - fromPool;
    void* large = btAlignedAlloc(64 * 1024, 16);
    const long direct = g_allocations.load() - fromPool - refill;
    g_counting = false;
    for (void* b : blocks) {
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
        std::memset(b, 0xAB, kObject);  // whole and not shared (the sanitizers would tell)
    }
    for (void* b : blocks) btAlignedFree(b);
    btAlignedFree(large);
    EXPECT_EQ(fromPool, 0);
    EXPECT_EQ(refill, 1);
    EXPECT_EQ(direct, 1);
    EXPECT_GT(engine::detail::FreeBulletBlocks(kObject), room);  // every block back on its list
}

// Bodies that come to rest and are knocked again move between Bullet's two box trees, which free
// and take nodes each time: after the first rounds that costs nothing.
TEST(Allocation, BodiesSleepingAndWakingAllocateNothing) {
    ASSERT_TRUE(g_bulletCounted);
    PhysicsScene s;
    s.Floor();
    std::vector<Rigidbody*> balls;
    for (int i = 0; i < 16; ++i)
        balls.push_back(
            s.Sphere("Ball" + std::to_string(i), {(i % 4) * 2.0f - 3, 0.4f, (i / 4) * 2.0f - 3}, 0.4f));
    int slept = 0;
    auto round = [&](int r) {
        for (size_t i = 0; i < balls.size(); ++i)
            if ((i + static_cast<size_t>(r)) % 2 == 0)
                balls[i]->AddForce({0, 3, 0}, ForceMode::VelocityChange);
        for (int i = 0; i < 200; ++i) s.Step();
        for (Rigidbody* b : balls) slept += b->IsSleeping();
    };
    for (int r = 0; r < 6; ++r) round(r);
    g_allocations = 0;
    g_counting = true;
    for (int r = 0; r < 6; ++r) round(r);
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
    EXPECT_GT(slept, 0);  // they did come to rest between the knocks
}

TEST(Allocation, SteadyStateStepsAndQueriesAllocateNothing) {
    ASSERT_TRUE(g_bulletCounted);
    PhysicsScene s;
    s.Floor();
    s.StaticBox("Zone", {0, 0.5f, 0}, {3, 1, 3})->isTrigger = true;
    std::vector<Tally*> tallies;
    for (int i = 0; i < 40; ++i) {
        Rigidbody* rb =
            s.Sphere("Ball" + std::to_string(i), {(i % 8) - 3.5f, 1 + i * 0.3f, (i / 8) - 2.0f}, 0.4f);
        tallies.push_back(rb->node().AddComponent<Tally>());
    }
    Node* parent = s.NodeAt("Top", {6, 4, 0});
    Rigidbody* parentBody = parent->AddComponent<Rigidbody>();
    parentBody->isKinematic = true;
    parent->AddComponent<SphereCollider>()->radius = 0.1f;
    for (int i = 0; i < 10; ++i) {
        Node* n = s.scene->CreateNode("Link" + std::to_string(i), parent);
        n->SetLocalPosition({0.3f, -0.3f, 0});
        auto* rb = n->AddComponent<Rigidbody>();
        n->AddComponent<SphereCollider>()->radius = 0.12f;
        auto* j = n->AddComponent<CharacterJoint>();
        j->connectedBody = parentBody;
        j->anchor = {-0.15f, 0.15f, 0};
        parent = n;
        parentBody = rb;
    }
    // A blast that grows and shrinks back over the balls: its trigger changes size every step.
    Node* shotNode = s.NodeAt("Shot", {0, 1, 0});
    auto* shot = shotNode->AddComponent<Rigidbody>();
    shot->isKinematic = true;
    auto* blast = shotNode->AddComponent<SphereCollider>();
    blast->isTrigger = true;
    std::vector<RaycastHit> hits;
    hits.reserve(64);
    auto frame = [&](int i) {
        blast->radius = 0.2f + 0.05f * static_cast<float>(i % 40);
        s.world->RaycastAll(Ray({-4, 0.4f, 0}, {1, 0, 0}), hits);
        s.world->SphereCastAll(Ray({-4, 0.4f, 0}, {1, 0, 0}), 0.3f, hits, 20);
        s.Step();
    };
    g_counting = true;
    // The first step builds the Bullet objects: the counter sees the part that reaches the heap
    // (their small blocks come from the pool reserved with the world).
    frame(0);
    g_counting = false;
    EXPECT_GT(g_allocations.load(), 0);
    for (int i = 1; i < 200; ++i) frame(i);  // settle: buffers and pools reach their size

    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < 100; ++i) frame(i);
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
    int calls = 0;
    for (Tally* t : tallies) calls += t->calls;
    EXPECT_GT(calls, 1000);  // the measured steps did report contacts
}

// A joint rebuilds when it is turned off and on (a limb hidden and shown) or when its body rebuilds
// (a solid resized): after the first time, neither allocates.
TEST(Allocation, JointsRebuiltAfterTheirFirstTimeAllocateNothing) {
    ASSERT_TRUE(g_bulletCounted);
    PhysicsScene s;
    s.Floor();
    Node* parent = s.NodeAt("Top", {0, 4, 0});
    Rigidbody* parentBody = parent->AddComponent<Rigidbody>();
    parentBody->isKinematic = true;
    parent->AddComponent<SphereCollider>()->radius = 0.1f;
    std::vector<Node*> links;
    std::vector<SphereCollider*> solids;
    for (int i = 0; i < 6; ++i) {
        Node* n = s.scene->CreateNode("Link" + std::to_string(i), parent);
        n->SetLocalPosition({0.3f, -0.3f, 0});
        auto* rb = n->AddComponent<Rigidbody>();
        solids.push_back(n->AddComponent<SphereCollider>());
        solids.back()->radius = 0.12f;
        // Every kind of joint the world builds: free, one axis, several axes.
        if (i % 3 == 0) {
            auto* j = n->AddComponent<CharacterJoint>();
            j->connectedBody = parentBody;
            j->anchor = {-0.15f, 0.15f, 0};
        } else {
            auto* j = n->AddComponent<HingeJoint>();
            j->connectedBody = parentBody;
            j->anchor = {-0.15f, 0.15f, 0};
        }
        links.push_back(n);
        parent = n;
        parentBody = rb;
    }
    auto cycle = [&](int i) {
        Node* limb = links[static_cast<size_t>(2 + i % 3)];
        limb->SetActive(false);
        s.Step();
        limb->SetActive(true);
        solids[static_cast<size_t>(i % 6)]->radius = i % 2 ? 0.13f : 0.12f;
        s.Step(3);
    };
    for (int i = 0; i < 12; ++i) cycle(i);  // each joint and body built and rebuilt once
    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < 24; ++i) cycle(i);
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
    EXPECT_EQ(s.world->SimulatedBodyCount(), 7);  // the links and the kinematic top
}

// A ragdoll kept off until a death: built ahead and parked, it is turned on without allocating,
// falls exactly as one built when it is turned on, and building it ahead touches nothing else.
TEST(Allocation, APrebuiltRagdollTurnsOnWithoutAllocatingAndFallsTheSame) {
    ASSERT_TRUE(g_bulletCounted);
    struct Run {
        PhysicsScene s;
        Node* ragdoll = nullptr;
        std::vector<Rigidbody*> parts;
        Rigidbody* bystander = nullptr;
        explicit Run(bool prebuilt) {
            s.Floor();
            // A hanging chain already in the world, as robots are when the player dies.
            Node* top = s.NodeAt("Top", {4, 3, 0});
            Rigidbody* link = top->AddComponent<Rigidbody>();
            link->isKinematic = true;
            top->AddComponent<SphereCollider>()->radius = 0.1f;
            for (int i = 0; i < 4; ++i) {
                Node* n = s.NodeAt("Link" + std::to_string(i), {4.3f + 0.3f * static_cast<float>(i), 3, 0});
                auto* rb = n->AddComponent<Rigidbody>();
                n->AddComponent<SphereCollider>()->radius = 0.1f;
                auto* j = n->AddComponent<CharacterJoint>();
                j->connectedBody = link;
                j->anchor = {-0.15f, 0, 0};
                link = rb;
            }
            s.Step();
            ragdoll = s.NodeAt("Ragdoll", {0, 2, 0});
            ragdoll->SetActive(false);
            Rigidbody* above = nullptr;
            for (int i = 0; i < 4; ++i) {
                Node* n = s.scene->CreateNode("Part" + std::to_string(i), ragdoll);
                n->SetLocalPosition({0.2f * static_cast<float>(i), 0.4f * static_cast<float>(i), 0});
                n->SetLocalRotation(Quaternion::Euler(0, 0, 20.0f * static_cast<float>(i)));
                auto* rb = n->AddComponent<Rigidbody>();
                {
                    auto* c = n->AddComponent<CapsuleCollider>();
                    c->radius = 0.08f;
                    c->height = 0.4f;
                }
                if (above) {
                    auto* j = n->AddComponent<HingeJoint>();
                    j->connectedBody = above;
                    j->anchor = {0, -0.2f, 0};
                }
                parts.push_back(rb);
                above = rb;
            }
            // Registered but never synced yet when the ragdoll is built ahead.
            bystander = s.Sphere("Bystander", {3, 1, 0}, 0.3f);
            if (prebuilt) s.world->Prebuild(*ragdoll);
        }
    };
    Run plain(false), prebuilt(true);
    EXPECT_FALSE(prebuilt.s.world->IsSimulated(*prebuilt.bystander));
    EXPECT_FALSE(prebuilt.s.world->IsSimulated(*prebuilt.parts[0]));
    plain.s.Step(10);
    prebuilt.s.Step(10);

    g_allocations = 0;
    g_counting = true;
    prebuilt.ragdoll->SetActive(true);
    prebuilt.s.Step();
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
    EXPECT_TRUE(prebuilt.s.world->IsSimulated(*prebuilt.parts[3]));

    plain.ragdoll->SetActive(true);
    plain.s.Step();
    plain.s.Step(150);
    prebuilt.s.Step(150);
    for (size_t i = 0; i < plain.parts.size(); ++i) {
        EXPECT_EQ(prebuilt.parts[i]->Position(), plain.parts[i]->Position()) << i;
        EXPECT_EQ(prebuilt.parts[i]->Rotation(), plain.parts[i]->Rotation()) << i;
    }
    EXPECT_LT(plain.parts[3]->Position().y, 1.5f);  // it did fall
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

// A pooled shot: fired dynamic with a small fuse trigger on a child, made kinematic where it
// strikes while its blast trigger grows, then put away until it is fired again.
struct PooledShot final : Component {
    ENGINE_COMPONENT(PooledShot)
public:
    Rigidbody* body = nullptr;
    SphereCollider* solid = nullptr;
    SphereCollider* blast = nullptr;
    int age = 0;
    int struck = -1;  // age at the strike
    int blastEnters = 0;
    void OnCollisionEnter(const Collision&) override {
        if (struck < 0) struck = age;
    }
    void OnTriggerEnter(Collider&) override { ++blastEnters; }
};

struct BlastTally final : Component {
    ENGINE_COMPONENT(BlastTally)
public:
    int enters = 0;
    void OnTriggerEnter(Collider&) override { ++enters; }
};

TEST(Allocation, PooledShotsFiredStruckAndPutAwayAllocateNothing) {
    ASSERT_TRUE(g_bulletCounted);
    PhysicsScene s;
    s.Floor();
    s.StaticBox("Target", {0, 1, 8}, {2, 2, 1});
    // A heavy box beside the target, kept awake, that the blasts push around.
    Rigidbody* crate = s.Sphere("Crate", {1.6f, 0.5f, 7.5f}, 0.5f, 20);
    BlastTally* crateTally = crate->node().AddComponent<BlastTally>();

    constexpr int kPool = 16;
    std::vector<PooledShot*> pool, idle, flying;
    pool.reserve(kPool);
    idle.reserve(kPool);
    flying.reserve(kPool);
    for (int i = 0; i < kPool; ++i) {
        Node* n = s.NodeAt("Shot" + std::to_string(i), {0, -50, 0});
        auto* shot = n->AddComponent<PooledShot>();
        shot->body = n->AddComponent<Rigidbody>();
        shot->body->isKinematic = true;
        shot->body->useGravity = false;
        shot->solid = n->AddComponent<SphereCollider>();
        shot->solid->radius = 0.1f;
        Node* blastNode = s.scene->CreateNode("Blast", n);
        shot->blast = blastNode->AddComponent<SphereCollider>();
        shot->blast->isTrigger = true;
        shot->blast->radius = 0.1f;
        n->SetActive(false);
        pool.push_back(shot);
        idle.push_back(shot);
    }

    int fired = 0, strikes = 0;
    auto step = [&](int i) {
        if (i % 2 == 0 && !idle.empty()) {
            PooledShot* shot = idle.front();  // the longest put away, so that every shot takes turns
            idle.erase(idle.begin());
            shot->node().SetActive(true);
            shot->age = 0;
            shot->struck = -1;
            shot->solid->enabled = true;
            shot->blast->enabled = true;
            shot->blast->radius = 0.15f;
            shot->body->isKinematic = false;
            float side = 0.3f * static_cast<float>(fired % 5 - 2);
            shot->body->SetPosition({side, 1, 0});
            shot->body->SetVelocity({0, 0, 40});
            flying.push_back(shot);
            ++fired;
        }
        size_t kept = 0;
        for (PooledShot* shot : flying) {
            ++shot->age;
            if (shot->struck >= 0) {
                if (shot->struck + 1 == shot->age) {
                    ++strikes;
                    shot->body->isKinematic = true;
                    shot->solid->enabled = false;
                }
                int blastAge = shot->age - shot->struck;
                if (blastAge < 8)
                    shot->blast->radius = 0.15f + 0.2f * static_cast<float>(blastAge);
                else
                    shot->blast->enabled = false;
            }
            if (shot->age >= 24) {
                shot->node().SetActive(false);
                idle.push_back(shot);
            } else {
                flying[kept++] = shot;
            }
        }
        flying.resize(kept);
        s.Step();
    };
    for (int i = 0; i < 300; ++i) step(i);  // warm-up: every shot has flown, struck and gone back

    int strikesBefore = strikes, firedBefore = fired, crateBefore = crateTally->enters;
    g_allocations = 0;
    g_counting = true;
    for (int i = 300; i < 600; ++i) step(i);
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
    // The measured steps did the whole round: shots fired, struck the target, blasts reached the crate.
    EXPECT_GT(fired - firedBefore, 100);
    EXPECT_GT(strikes - strikesBefore, 100);
    EXPECT_GT(crateTally->enters - crateBefore, 20);
    for (PooledShot* shot : pool) EXPECT_GT(shot->blastEnters, 0) << shot->node().name;
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

// Bodies that start apart and gather into one heap after the warm-up: the largest island, the
// manifolds and the solver's rows reach new highs while the counter runs.
TEST(Allocation, AHeapGatheringAfterTheWarmUpAllocatesNothing) {
    ASSERT_TRUE(g_bulletCounted);
    PhysicsScene s;
    s.Floor();
    std::vector<Rigidbody*> balls;
    for (int i = 0; i < 64; ++i) {
        const float a = 0.0982f * static_cast<float>(i);
        balls.push_back(s.Sphere("Ball" + std::to_string(i), {9 * std::sin(a), 0.4f, 9 * std::cos(a)}, 0.4f));
    }
    // Short jointed chains among them, so islands carry joints too.
    for (int i = 0; i + 1 < 64; i += 4) {
        auto* j = balls[static_cast<size_t>(i) + 1]->node().AddComponent<CharacterJoint>();
        j->connectedBody = balls[static_cast<size_t>(i)];
        j->anchor = {0, 0, 0};
    }
    auto pull = [&] {
        for (Rigidbody* b : balls) b->AddForce(-b->Position() * 4);
    };
    for (int i = 0; i < 20; ++i) s.Step();  // apart: many small islands
    EXPECT_LT(s.world->LastStepContacts().manifolds, 70);

    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < 300; ++i) {
        pull();
        s.Step();
    }
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
    EXPECT_GT(s.world->LastStepContacts().manifolds, 120);  // the heap did form
}

}  // namespace
}  // namespace physics_test
