// A running world allocates nothing per step: not in our layer, not inside Bullet.
#include <LinearMath/btAlignedAllocator.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "PhysicsScene.h"

namespace {

std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};

void* Count(std::size_t n) {
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

void* BulletAlloc(size_t n) {
    return Count(n);
}
void BulletFree(void* p) {
    std::free(p);
}

// Bullet's allocations go through the counter from the start of the program.
const bool gBulletHooked = [] {
    btAlignedAllocSetCustom(BulletAlloc, BulletFree);
    return true;
}();

}  // namespace

void* operator new(std::size_t n) {
    return Count(n);
}
void* operator new[](std::size_t n) {
    return Count(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Count(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept {
    return operator new(n, t);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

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

TEST(Allocation, SteadyStateStepsAndQueriesAllocateNothing) {
    ASSERT_TRUE(gBulletHooked);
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
    gCounting = true;
    frame(0);  // the first step builds the Bullet objects: the counter sees that
    gCounting = false;
    EXPECT_GT(gAllocations.load(), 40);
    for (int i = 1; i < 200; ++i) frame(i);  // settle: buffers and pools reach their size

    gAllocations = 0;
    gCounting = true;
    for (int i = 0; i < 100; ++i) frame(i);
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);
    int calls = 0;
    for (Tally* t : tallies) calls += t->calls;
    EXPECT_GT(calls, 1000);  // the measured steps did report contacts
}

}  // namespace
}  // namespace physics_test
