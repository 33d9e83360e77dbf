// One physics step of our layer against the bare Bullet world stepping the same bodies:
// 10 chains of 10 jointed capsules hanging from fixed points, 200 spheres falling on a floor.
// Prints the layer's overhead as (our step) / (bare step); the target is at most 1.2.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/MedianReporter.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"

namespace {

// Builds one scene twice, through the engine's nodes and components and directly with Bullet
// objects, and times the same number of steps on each. Both constructors read the constants and
// position functions below, so a change to those reaches both sides. Joint limits, inertia,
// friction and sleeping thresholds are written out by hand on the bare side and must match what
// the layer sets up, or the ratio compares different work. Each constructor takes one step itself,
// so the timed loop starts at the second step, and main divides the two medians.
constexpr float kDt = 0.02f;
constexpr int kSteps = 500;
constexpr int kChains = 10;
constexpr int kLinks = 10;
constexpr int kSpheres = 200;
constexpr float kLinkGap = 0.5f;
constexpr float kLinkRadius = 0.1f;
constexpr float kLinkHeight = 0.45f;  // end to end
constexpr float kSphereRadius = 0.25f;
// Bullet multiplies the friction of the two touching bodies, so a pair with this value slides at
// 0.7745967 squared, about 0.6.
constexpr float kFriction = 0.7745967f;

btVector3 ChainTop(int c) {
    return {-9.0f + 2.0f * c, 8.0f, 6.0f};
}
// Layers of 20 spheres, each 10 along x and 2 along z. Sphere 37 has column 7, layer 1 and row 1,
// so it starts at (2.5, 1.8, -0.8). The smallest spacing, 0.8, exceeds the 0.5 diameter, so no two
// start in contact.
btVector3 SpherePos(int i) {
    return {-4.5f + (i % 10) * 1.0f, 1.0f + (i / 20) * 0.8f, -2.0f + ((i / 10) % 2) * 1.2f};
}

// ---------------- our layer ----------------

struct LayerScene {
    engine::SceneManager manager;
    engine::PhysicsWorld* world;

    LayerScene() {
        using namespace engine;
        Scene* s = manager.CreateScene("Bench");
        world = s->AddSystem<PhysicsWorld>();
        Node* floor = s->CreateNode("Floor");
        floor->SetPosition({0, -0.5f, 0});
        floor->AddComponent<BoxCollider>()->size = {40, 1, 40};
        for (int c = 0; c < kChains; ++c) {
            btVector3 top = ChainTop(c);
            Node* parent = nullptr;
            Rigidbody* parentBody = nullptr;
            for (int k = 0; k < kLinks; ++k) {
                Node* n = s->CreateNode("Link", parent);
                // A child is placed relative to its parent, so each link hangs 0.5 below the last;
                // only the first needs the world position.
                if (parent)
                    n->SetLocalPosition({0, -kLinkGap, 0});
                else
                    n->SetPosition({top.x(), top.y(), top.z()});
                auto* rb = n->AddComponent<Rigidbody>();
                rb->angularDrag = 0;  // the bare world has no damping either
                auto* cap = n->AddComponent<CapsuleCollider>();
                cap->radius = kLinkRadius;
                cap->height = kLinkHeight;
                auto* j = n->AddComponent<CharacterJoint>();
                j->connectedBody = parentBody;
                // Halfway between the two link centres, 0.25 above this one.
                j->anchor = {0, kLinkGap * 0.5f, 0};
                if (k == kLinks - 1) rb->SetVelocity({2, 0, 1});
                parent = n;
                parentBody = rb;
            }
        }
        for (int i = 0; i < kSpheres; ++i) {
            btVector3 p = SpherePos(i);
            Node* n = s->CreateNode("Ball");
            n->SetPosition({p.x(), p.y(), p.z()});
            n->AddComponent<Rigidbody>()->angularDrag = 0;
            n->AddComponent<SphereCollider>()->radius = kSphereRadius;
        }
        world->Step(kDt);  // builds everything
    }
    void Step() { world->Step(kDt); }
};

// ---------------- bare Bullet, same bodies and settings ----------------

struct BareScene {
    // The world keeps pointers to the four objects before it, so they must be declared first, to
    // be built earlier and destroyed later.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    // Bullet takes half extents here, and for the capsule the length without its caps: 0.45 - 0.2
    // = 0.25.
    btBoxShape floorShape{btVector3(20, 0.5f, 20)};
    btCapsuleShape linkShape{kLinkRadius, kLinkHeight - 2 * kLinkRadius};
    btSphereShape sphereShape{kSphereRadius};
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btTypedConstraint>> constraints;

    btRigidBody* Add(float mass, btCollisionShape* shape, const btVector3& at, const btVector3& inertia) {
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform.setOrigin(at);
        info.m_friction = kFriction;
        // Sleeping bodies cost little to step, so these thresholds affect how much work the later
        // steps hold. They are below Bullet's defaults of 0.8 and 1.0.
        info.m_linearSleepingThreshold = 0.1f;
        info.m_angularSleepingThreshold = 0.1f;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
        return bodies.back().get();
    }

    BareScene() {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getSolverInfo().m_splitImpulse = 1;
        // Contacts use split impulse only up to this threshold; a huge one puts them all on that
        // path, so pushing bodies apart adds no velocity.
        world.getSolverInfo().m_splitImpulsePenetrationThreshold = 1e30f;
        Add(0, &floorShape, {0, -0.5f, 0}, {0, 0, 0});
        // The inertia our layer derives from the collider volumes (Bullet's own capsule inertia is a box's).
        btVector3 sphereInertia;
        sphereShape.calculateLocalInertia(1, sphereInertia);
        const float r = kLinkRadius, h = kLinkHeight - 2 * kLinkRadius;
        // The link's mass of 1 is shared out by volume: about 0.652 for the cylinder and 0.348 for
        // the two caps, which together make one sphere.
        const float vc = SIMD_PI * r * r * h, vs = 4.0f / 3.0f * SIMD_PI * r * r * r;
        const float mc = vc / (vc + vs), ms = vs / (vc + vs);
        const float along = mc * r * r * 0.5f + ms * 0.4f * r * r;
        const float across =
            mc * (r * r * 0.25f + h * h / 12.0f) + ms * (0.4f * r * r + h * h * 0.25f + 0.375f * h * r);
        // The capsule's axis is y, so the small moment, about 0.0047, goes in the middle and the
        // larger, about 0.0151, on x and z.
        btVector3 linkInertia(across, along, across);
        const float deg = SIMD_PI / 180;
        for (int c = 0; c < kChains; ++c) {
            btRigidBody* parent = nullptr;
            for (int k = 0; k < kLinks; ++k) {
                btVector3 at = ChainTop(c) - btVector3(0, kLinkGap * k, 0);
                btRigidBody* link = Add(1, &linkShape, at, linkInertia);
                btTransform inLink(btMatrix3x3::getIdentity(), btVector3(0, kLinkGap * 0.5f, 0));
                // Both frames must name the same world point. The fixed body sits at the origin,
                // so for a first link its frame is in world coordinates, at height 8.25.
                btTransform inParent =
                    parent ? btTransform(btMatrix3x3::getIdentity(), btVector3(0, -kLinkGap * 0.5f, 0))
                           : btTransform(btMatrix3x3::getIdentity(), at + inLink.getOrigin());
                btRigidBody& a = parent ? *parent : btTypedConstraint::getFixedBody();
                auto j = std::make_unique<btGeneric6DofSpring2Constraint>(a, *link, inParent, inLink, RO_XYZ);
                // Equal limits lock the linear axes; indices 3 to 5 are the rotations, in radians.
                j->setLinearLowerLimit(btVector3(0, 0, 0));
                j->setLinearUpperLimit(btVector3(0, 0, 0));
                j->setLimit(3, -20 * deg, 70 * deg);
                j->setLimit(4, -40 * deg, 40 * deg);
                j->setLimit(5, -40 * deg, 40 * deg);
                // The flag turns off collision between the two jointed links.
                world.addConstraint(j.get(), parent != nullptr);
                constraints.push_back(std::move(j));
                if (k == kLinks - 1) link->setLinearVelocity(btVector3(2, 0, 1));
                parent = link;
            }
        }
        for (int i = 0; i < kSpheres; ++i) Add(1, &sphereShape, SpherePos(i), sphereInertia);
        // With zero substeps Bullet advances by exactly kDt, not by its own fixed 1/60 slices.
        world.stepSimulation(kDt, 0);
    }
    ~BareScene() {
        // The world owns neither constraints nor bodies, and members are destroyed only after this
        // runs. Constraints go first because they refer to the bodies.
        for (auto& c : constraints) world.removeConstraint(c.get());
        for (auto& b : bodies) world.removeRigidBody(b.get());
    }
    void Step() { world.stepSimulation(kDt, 0); }
};

template <class Scene>
void BM_Step(benchmark::State& state) {
    // Built before the loop, so setup is not timed, and afresh for each repetition.
    Scene scene;
    for (auto _ : state) scene.Step();
}

// The fixed iteration count makes both sides cover the same 10 simulated seconds, falling and
// settling included.
BENCHMARK(BM_Step<BareScene>)
    ->Name("BareBulletStep")
    ->Iterations(kSteps)
    ->Repetitions(15)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step<LayerScene>)
    ->Name("LayerStep")
    ->Iterations(kSteps)
    ->Repetitions(15)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    engine::Log::SetConsoleEcho(false);
    bench::MedianReporter reporter;
    bench::RunInterleaved(argc, argv, reporter);
    // The names must match the registered ones exactly.
    double bare = reporter.Median("BareBulletStep"), ours = reporter.Median("LayerStep");
    // The target is only printed: a ratio above it still exits with 0.
    if (bare > 0 && ours > 0)
        std::printf("physics overhead (layer step / bare Bullet step, medians): %.3f  (target <= 1.2)\n",
                    ours / bare);
    benchmark::Shutdown();
    return 0;
}
