// How the fixed step grows with the number of robots. For N = 8 ... 256 robots of the five shipped
// kinds, mixed, on rings around the player, who keeps firing at them (nobody dies, so N holds),
// and in the same run a bare-Bullet reference: N ten-body ragdolls built from the same template
// files (shapes, masses, joint frames and limits), their hips, heads and legs held at the rest pose
// at the robots' own pose gains, walking in to the same point, on the same 0.02 s step and solver
// settings. Prints per N
// the mean and 95th-percentile step cost on one core (thread CPU time of robots, player, bullets and
// physics), the cost per robot and the ratio to the reference, and last
//   scale: robots_in_20ms=N ratio_max=R growth=G
// N: the most robots whose 95th-percentile step fits in 20 ms (interpolated); R: the worst ratio to
// the reference; G: the cost per robot at 256 over that at 8. Each figure is the median of three
// rounds, the game and the reference taking turns. --side=game or --side=reference runs one side
// alone (for a profiler).
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/BenchLevel.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/resources/Resources.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Template.h"
#include "game/combat/BulletManager.h"
#include "game/combat/Enemy.h"
#include "game/combat/Level.h"
#include "game/combat/Player.h"
#include "game/host/AllTypes.h"

namespace {

constexpr float kDt = 0.02f;
constexpr int kWarmUp = 100;
constexpr int kSteps = 400;  // 8 s: the rings walk in and crowd
constexpr int kRounds = 3;
const char* const kKinds[] = {"Walker", "Scout", "Brawler", "Flyer", "Gunner"};
constexpr int kKindCount = 5;
const int kCounts[] = {8, 16, 32, 64, 128, 256};

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Robot i of n stands on a ring around the origin, facing it, two metres from its neighbours.
engine::Vector3 Spot(int i, float& yawDegrees) {
    float radius = 9;
    int ring = 0, first = 0;
    for (;;) {
        const int places = static_cast<int>(2 * 3.14159265f * radius / 2);
        if (i < first + places) {
            const float a = 2 * 3.14159265f * static_cast<float>(i - first) / static_cast<float>(places) +
                            0.37f * static_cast<float>(ring);
            yawDegrees = a * 57.29578f + 180;
            return {radius * std::sin(a), 0, radius * std::cos(a)};
        }
        first += places;
        radius += 2;
        ++ring;
    }
}

using Content = bench::BenchContent;

// ---------------- the game ----------------

struct Arena {
    bench::BenchLevel bench;

    Arena(Content& c, int robots) : bench(c.resources, "Scale", 200) {
        for (int i = 0; i < robots; ++i) {
            float yaw = 0;
            const engine::Vector3 p = Spot(i, yaw);
            bench.AddRobot(kKinds[i % kKindCount], p, yaw, true);
        }
        bench.Start();
    }
    void Step() {
        bench.Logic();
        bench.Physics();
    }
    void Frame() { bench.Frame(kDt); }
};

// ---------------- the reference ----------------

// One part of a robot kind as its template builds it, in the robot's own frame.
struct PartLayout {
    engine::Vector3 position;
    engine::Quaternion rotation;
    float mass = 1;
    float angularDrag = 0;
    std::vector<engine::ColliderGeometry> shapes;  // in the robot's frame
    int parent = -1;                               // the connected part, -1: none (the hips)
    engine::JointConfig joint;
    float kp = 0, kd = 0;  // pose gains, 0: not held
};

struct KindLayout {
    std::vector<PartLayout> parts;  // the hips first
    float moveSpeed = 1, moveKp = 0;
};

KindLayout ReadKind(Content& content, const std::string& kind) {
    KindLayout k;
    engine::SceneManager manager;
    engine::Scene* scene = manager.CreateScene("Read");
    auto t = content.resources.Load<engine::Template>("Robots/" + kind);
    if (!t) return k;
    engine::Node* n = t->Instantiate(scene);
    Enemy* e = n->GetComponent<Enemy>();
    const Enemy::Settings& s = e->settings;
    const engine::Ref<engine::Rigidbody>* refs[] = {
        &e->hips,      &e->head,      &e->upperArmL, &e->upperArmR, &e->lowerArmL,
        &e->lowerArmR, &e->upperLegL, &e->upperLegR, &e->lowerLegL, &e->lowerLegR};
    const Orvell::PidSettings* gains[] = {&s.hipsPid,     &s.headPid,    nullptr,        nullptr,
                                          nullptr,        nullptr,       &s.upperLegPid, &s.upperLegPid,
                                          &s.lowerLegPid, &s.lowerLegPid};
    std::vector<engine::Rigidbody*> bodies;
    for (auto* r : refs) bodies.push_back(r->Get());
    for (size_t i = 0; i < bodies.size(); ++i) {
        engine::Rigidbody* b = bodies[i];
        PartLayout p;
        p.position = b->Position();
        p.rotation = b->Rotation();
        p.mass = b->mass * s.scale;
        p.angularDrag = b->angularDrag;
        std::vector<engine::Collider*> colliders;
        b->node().GetComponentsInChildren(colliders);
        for (engine::Collider* c : colliders) {
            engine::ColliderGeometry g;
            if (!c->isTrigger && c->attachedRigidbody() == b && c->GetWorldGeometry(g)) p.shapes.push_back(g);
        }
        if (engine::Joint* j = b->node().GetComponent<engine::Joint>()) {
            p.joint = j->Config();
            p.joint.anchor = engine::Vector3::Scale(p.joint.anchor, b->node().LossyScale());
            for (size_t q = 0; q < bodies.size(); ++q)
                if (bodies[q] == j->connectedBody.Get()) p.parent = static_cast<int>(q);
        }
        if (gains[i]) {
            p.kp = gains[i]->kp;
            p.kd = gains[i]->kd;
        }
        k.parts.push_back(std::move(p));
    }
    k.moveSpeed = s.moveSpeed;
    k.moveKp = s.movePid.kp;
    return k;
}

btVector3 Bt(engine::Vector3 v) {
    return {v.x, v.y, v.z};
}
btQuaternion Bt(engine::Quaternion q) {
    return {q.x, q.y, q.z, q.w};
}
btTransform Bt(engine::Vector3 p, engine::Quaternion r) {
    return btTransform(Bt(r), Bt(p));
}

// Joint axes as the game builds them: x along the axis, y along the secondary axis.
btMatrix3x3 Axes(engine::Vector3 axis, engine::Vector3 secondary) {
    btVector3 x = Bt(axis).normalized();
    btVector3 y = Bt(secondary) - x * x.dot(Bt(secondary));
    if (y.length2() < 1e-8f) y = btFabs(x.y()) < 0.9f ? btVector3(0, 1, 0) : btVector3(0, 0, 1);
    y = (y - x * x.dot(y)).normalized();
    const btVector3 z = x.cross(y);
    return btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
}

struct Ragdoll {
    std::vector<btRigidBody*> bodies;
    std::vector<btQuaternion> rest;  // world rotation each part is held at
    std::vector<float> kp, kd;       // 0: not held
    float moveSpeed = 1, moveKp = 0;
};

struct Reference {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btTypedConstraint>> joints;
    std::vector<Ragdoll> ragdolls;
    std::map<const KindLayout*, std::vector<btCollisionShape*>> partShapes;  // shared by one kind's copies

    Reference(const std::vector<KindLayout>& kinds, int robots) {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getSolverInfo().m_splitImpulse = 1;
        world.getSolverInfo().m_splitImpulsePenetrationThreshold = 1e30f;
        world.getDispatchInfo().m_useContinuous = false;
        auto floorShape = std::make_unique<btBoxShape>(btVector3(100, 0.5f, 100));
        auto floor = std::make_unique<btRigidBody>(0, nullptr, floorShape.get());
        floor->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        floor->setFriction(0.7745967f);
        world.addRigidBody(floor.get());
        shapes.push_back(std::move(floorShape));
        bodies.push_back(std::move(floor));
        for (int i = 0; i < robots; ++i) {
            float yaw = 0;
            const engine::Vector3 p = Spot(i, yaw);
            Add(kinds[static_cast<size_t>(i % kKindCount)], Bt(p, engine::Quaternion::Euler(0, yaw, 0)));
        }
    }

    btCollisionShape* ShapeOf(const engine::ColliderGeometry& g) {
        std::unique_ptr<btCollisionShape> s;
        switch (g.shape) {
            case engine::ColliderShape::Sphere:
                s = std::make_unique<btSphereShape>(g.radius);
                break;
            case engine::ColliderShape::Box:
                s = std::make_unique<btBoxShape>(Bt(g.halfExtents));
                break;
            case engine::ColliderShape::Capsule:
                if (g.axis == 0)
                    s = std::make_unique<btCapsuleShapeX>(g.radius, 2 * g.halfSegment);
                else if (g.axis == 2)
                    s = std::make_unique<btCapsuleShapeZ>(g.radius, 2 * g.halfSegment);
                else
                    s = std::make_unique<btCapsuleShape>(g.radius, 2 * g.halfSegment);
                break;
        }
        shapes.push_back(std::move(s));
        return shapes.back().get();
    }

    // A part's shape in its own frame: the collider itself when it sits at the part's origin.
    btCollisionShape* PartShape(const PartLayout& p) {
        const btTransform inv = Bt(p.position, p.rotation).inverse();
        if (p.shapes.size() == 1) {
            const btTransform local = inv * Bt(p.shapes[0].center, p.shapes[0].rotation);
            if (local.getOrigin().length2() < 1e-10f && local.getRotation().getAngle() < 1e-4f)
                return ShapeOf(p.shapes[0]);
        }
        auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(p.shapes.size()));
        for (const engine::ColliderGeometry& g : p.shapes)
            compound->addChildShape(inv * Bt(g.center, g.rotation), ShapeOf(g));
        shapes.push_back(std::move(compound));
        return shapes.back().get();
    }

    void Add(const KindLayout& kind, const btTransform& place) {
        std::vector<btCollisionShape*>& kindShapes = partShapes[&kind];
        if (kindShapes.empty())
            for (const PartLayout& p : kind.parts) kindShapes.push_back(PartShape(p));
        Ragdoll r;
        r.moveSpeed = kind.moveSpeed;
        r.moveKp = kind.moveKp;
        for (size_t i = 0; i < kind.parts.size(); ++i) {
            const PartLayout& p = kind.parts[i];
            btVector3 inertia;
            kindShapes[i]->calculateLocalInertia(p.mass, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(p.mass, nullptr, kindShapes[i], inertia);
            info.m_friction = 0.7745967f;
            info.m_angularDamping = 0;
            info.m_startWorldTransform = place * Bt(p.position, p.rotation);
            auto body = std::make_unique<btRigidBody>(info);
            world.addRigidBody(body.get());
            r.bodies.push_back(body.get());
            r.rest.push_back(body->getWorldTransform().getRotation());
            r.kp.push_back(p.kp);
            r.kd.push_back(p.kd);
            body->setActivationState(DISABLE_DEACTIVATION);  // driven every step, as the robots are
            bodies.push_back(std::move(body));
        }
        for (size_t i = 1; i < kind.parts.size(); ++i) {
            const PartLayout& p = kind.parts[i];
            if (p.parent < 0) continue;
            btRigidBody& own = *r.bodies[i];
            btRigidBody& parent = *r.bodies[static_cast<size_t>(p.parent)];
            const btTransform inOwn(Axes(p.joint.axis, p.joint.secondaryAxis), Bt(p.joint.anchor));
            const btTransform w = own.getWorldTransform() * inOwn;
            auto c = std::make_unique<btGeneric6DofSpring2Constraint>(
                parent, own, parent.getWorldTransform().inverse() * w, inOwn, RO_XYZ);
            c->setLinearLowerLimit(btVector3(0, 0, 0));
            c->setLinearUpperLimit(btVector3(0, 0, 0));
            for (int a = 0; a < 3; ++a) c->setLimit(3 + a, p.joint.angularLower[a], p.joint.angularUpper[a]);
            world.addConstraint(c.get(), true);
            joints.push_back(std::move(c));
        }
        ragdolls.push_back(std::move(r));
    }

    // Hips, head and legs held at their rest pose the way the robots hold theirs (an angular
    // acceleration at the same gains), the hips pushed towards the middle at the robot's own speed.
    void Drive() {
        for (Ragdoll& r : ragdolls) {
            for (size_t i = 0; i < r.bodies.size(); ++i) {
                if (r.kp[i] <= 0) continue;
                btRigidBody& b = *r.bodies[i];
                const btQuaternion err = r.rest[i] * b.getWorldTransform().getRotation().inverse();
                btScalar angle = err.getAngle();
                if (angle > SIMD_PI) angle -= SIMD_2_PI;
                const btVector3 axis = angle != 0 ? err.getAxis() : btVector3(0, 0, 0);
                const btVector3 accel = axis * (angle * r.kp[i]) - b.getAngularVelocity() * r.kd[i];
                b.setAngularVelocity(b.getAngularVelocity() + accel * kDt);
            }
            btRigidBody& hips = *r.bodies[0];
            btVector3 toMiddle = -hips.getWorldTransform().getOrigin();
            toMiddle.setY(0);
            const float d = toMiddle.length();
            if (d > 1.5f) {
                btVector3 v = hips.getLinearVelocity();
                v.setY(0);
                const btVector3 push = (toMiddle / d * r.moveSpeed - v) * (r.moveKp / hips.getInvMass());
                hips.applyCentralForce(push);
            }
        }
    }
    void Step() {
        Drive();
        world.stepSimulation(kDt, 0);
    }
    ~Reference() {
        for (auto& j : joints) world.removeConstraint(j.get());
        for (auto& b : bodies) world.removeRigidBody(b.get());
    }
};

// ---------------- measuring ----------------

struct Figures {
    double mean = 0, p95 = 0;  // seconds per step
    double standing = 0;       // share of robots whose hips are still above 60 % of their height at the end
};
std::map<int, Figures> g_game, g_reference;
bool g_runGame = true, g_runReference = true;

Figures Summarise(std::vector<double> steps) {
    Figures f;
    if (steps.empty()) return f;
    for (double s : steps) f.mean += s;
    f.mean /= static_cast<double>(steps.size());
    std::sort(steps.begin(), steps.end());
    f.p95 = steps[std::min(steps.size() - 1, static_cast<size_t>(0.95 * static_cast<double>(steps.size())))];
    return f;
}

Figures RunGame(Content& content, int n) {
    engine::Random::InitState(1);
    Arena arena(content, n);
    std::vector<Enemy*> robots;
    arena.bench.level->node().GetComponentsInChildren(robots);
    std::vector<float> start;
    for (const Enemy* e : robots) start.push_back(e->hips->Position().y);
    std::vector<double> steps;
    steps.reserve(kSteps);
    for (int i = 0; i < kWarmUp + kSteps; ++i) {
        const double a = ThreadSeconds();
        arena.Step();
        if (i >= kWarmUp) steps.push_back(ThreadSeconds() - a);
        // Frames are not the step's cost; one per step keeps the level going.
        arena.Frame();
    }
    Figures f = Summarise(steps);
    int up = 0;
    for (size_t i = 0; i < robots.size(); ++i) up += robots[i]->hips->Position().y > 0.6f * start[i] ? 1 : 0;
    f.standing = robots.empty() ? 0 : static_cast<double>(up) / static_cast<double>(robots.size());
    return f;
}

Figures RunReference(const std::vector<KindLayout>& kinds, int n) {
    Reference ref(kinds, n);
    std::vector<float> start;
    for (const Ragdoll& r : ref.ragdolls) start.push_back(r.bodies[0]->getWorldTransform().getOrigin().y());
    std::vector<double> steps;
    steps.reserve(kSteps);
    for (int i = 0; i < kWarmUp + kSteps; ++i) {
        const double a = ThreadSeconds();
        ref.Step();
        if (i >= kWarmUp) steps.push_back(ThreadSeconds() - a);
    }
    Figures f = Summarise(steps);
    int up = 0;
    for (size_t i = 0; i < ref.ragdolls.size(); ++i)
        up += ref.ragdolls[i].bodies[0]->getWorldTransform().getOrigin().y() > 0.6f * start[i] ? 1 : 0;
    f.standing =
        ref.ragdolls.empty() ? 0 : static_cast<double>(up) / static_cast<double>(ref.ragdolls.size());
    return f;
}

// Each figure is the median over rounds: the machine is shared, and the game and the reference
// take turns so that both see the same load.
Figures MedianOf(const std::vector<Figures>& runs) {
    std::vector<double> mean, p95;
    for (const Figures& f : runs) {
        mean.push_back(f.mean);
        p95.push_back(f.p95);
    }
    std::sort(mean.begin(), mean.end());
    std::sort(p95.begin(), p95.end());
    Figures m = runs.back();
    m.mean = mean[mean.size() / 2];
    m.p95 = p95[p95.size() / 2];
    return m;
}

void BM_Scale(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Content content;
    std::vector<KindLayout> kinds;
    for (const char* k : kKinds) kinds.push_back(ReadKind(content, k));
    std::vector<Figures> game, reference;
    for (auto _ : state)
        for (int round = 0; round < kRounds; ++round) {
            if (g_runGame) game.push_back(RunGame(content, n));
            if (g_runReference) reference.push_back(RunReference(kinds, n));
        }
    if (!game.empty()) g_game[n] = MedianOf(game);
    if (!reference.empty()) g_reference[n] = MedianOf(reference);
    state.counters["game_ms"] = game.empty() ? 0 : g_game[n].mean * 1e3;
    state.counters["reference_ms"] = reference.empty() ? 0 : g_reference[n].mean * 1e3;
}

void Counts(benchmark::internal::Benchmark* b) {
    for (int n : kCounts) b->Arg(n);
}

BENCHMARK(BM_Scale)->Apply(Counts)->Iterations(1)->Unit(benchmark::kMillisecond);

// The most robots whose step fits in 20 ms, between the measured counts (past the last, along its
// last segment).
double RobotsIn20ms() {
    std::vector<std::pair<double, double>> points;
    for (const auto& [n, f] : g_game) points.push_back({static_cast<double>(n), f.p95});
    if (points.empty()) return 0;
    const double budget = 0.020;
    if (points[0].second > budget) return points[0].first * budget / points[0].second;
    for (size_t i = 1; i < points.size(); ++i)
        if (points[i].second > budget) {
            const auto [n0, t0] = points[i - 1];
            const auto [n1, t1] = points[i];
            return n0 + (n1 - n0) * (budget - t0) / (t1 - t0);
        }
    if (points.size() < 2) return points.back().first;
    const auto [n0, t0] = points[points.size() - 2];
    const auto [n1, t1] = points.back();
    return t1 > t0 ? n1 + (n1 - n0) * (budget - t1) / (t1 - t0) : n1;
}

}  // namespace

int main(int argc, char** argv) {
    engine::Log::SetConsoleEcho(false);
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--side=game") g_runReference = false;
        if (a == "--side=reference") g_runGame = false;
    }
    benchmark::RunSpecifiedBenchmarks();
    double ratioMax = 0;
    std::printf("%6s %10s %10s %13s %9s %10s %10s %7s %9s\n", "robots", "mean ms", "p95 ms", "us per robot",
                "standing", "ref mean", "ref p95", "ratio", "ref stand");
    for (const auto& [n, g] : g_game) {
        const Figures r = g_reference.count(n) ? g_reference[n] : Figures{};
        const double ratio = r.mean > 0 ? g.mean / r.mean : 0;
        ratioMax = std::max(ratioMax, ratio);
        std::printf("%6d %10.3f %10.3f %13.1f %9.2f %10.3f %10.3f %7.2f %9.2f\n", n, g.mean * 1e3,
                    g.p95 * 1e3, g.mean * 1e6 / n, g.standing, r.mean * 1e3, r.p95 * 1e3, ratio, r.standing);
    }
    double growth = 0;
    if (g_game.count(8) && g_game.count(256) && g_game[8].mean > 0)
        growth = (g_game[256].mean / 256) / (g_game[8].mean / 8);
    if (!g_game.empty())
        std::printf("scale: robots_in_20ms=%.0f ratio_max=%.2f growth=%.2f\n", RobotsIn20ms(), ratioMax,
                    growth);
    benchmark::Shutdown();
    return 0;
}
