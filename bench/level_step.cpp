// One level with 8 shipped robots around the player, whose cannons keep firing at them. Prints,
// from one run:
//   - the fixed step's game logic (bullets, player, robots, props, frame work) over the physics step
//     of the same world, with the robots' limits raised so that nobody dies and the fire goes on
//     (target at most 0.25);
//   - simulated seconds per wall second of the whole loop on one core, for the level played from
//     its start to its end with the robots as shipped and a player that does not fall (target at
//     least 50), and for the endless fight above, the worst case;
//   - heap allocations per fixed step after the warm-up (target 0);
//   - the fixed step's cost with 500 parked bullets in the pool over its cost with 20 (target about
//     1: a bullet that is not flying costs nothing).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/support/BenchLevel.h"
#include "engine/audio/AudioComponents.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsRegistration.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/RenderRegistration.h"
#include "engine/resources/Resources.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Template.h"
#include "engine/ui/EventData.h"
#include "engine/ui/UiComponents.h"
#include "game/combat/Bullet.h"
#include "game/combat/BulletManager.h"
#include "game/combat/Enemy.h"
#include "game/combat/Level.h"
#include "game/combat/Player.h"
#include "game/host/AllTypes.h"
#include "game/host/GameComponents.h"
#include "kit/input/FullScreenInputHandler.h"
#include "kit/input/InputComponents.h"
#include "kit/input/PointerState.h"
#include "kit/rendering/RenderingComponents.h"
#include "kit/services/ServicesComponents.h"
#include "kit/sound/SoundComponents.h"
#include "tests/support/AllocationCounter.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kDt = 0.02f;
constexpr float kFrame = 1.0f / 60;
constexpr int kWarmUp = 150;
constexpr int kSteps = 1000;
constexpr int kLevelStepLimit = 3000;  // a whole level ends well inside a minute
constexpr float kFovY = 1.0f;
const char* const kRobots[] = {"Walker", "Walker", "Scout", "Brawler", "Flyer", "Gunner", "Scout", "Gunner"};

struct Arena {
    bench::BenchContent content;
    bench::BenchLevel bench{content.resources, "Bench", 80};
    double frameClock = 0;

    explicit Arena(bool immortal) {
        // A fan ahead of the player, in its aim, far enough that they keep walking in.
        for (int i = 0; i < 8; ++i) {
            const float a = (static_cast<float>(i) - 3.5f) * 0.12f;
            bench.AddRobot(kRobots[i], {9 * std::sin(a), 0, 9 * std::cos(a)}, 180 + a * 57.3f, immortal);
        }
        bench.Start();
    }

    void Logic(Orvell::PointerState* pointers = nullptr) { bench.Logic(pointers, kFovY); }
    void Physics() { bench.Physics(); }
    // The frames that fall in one fixed step at 60 frames per second.
    void Frames() {
        frameClock += kDt;
        while (frameClock >= kFrame) {
            frameClock -= kFrame;
            bench.Frame(kFrame);
        }
    }
};

// A finger that turns the player's aim towards the nearest live robot and stays on it until it dies,
// a few degrees a step, as a player does: robots that walk up close are only hit when the player
// looks down at them.
struct Aimer {
    static constexpr float kMaxTurn = 4 * 0.017453292f;  // radians per step
    static constexpr int32_t kFinger = 1;
    Orvell::PointerState pointers;
    Orvell::FullScreenInputHandler* handler = nullptr;
    std::vector<Enemy*> robots;
    const Enemy* target = nullptr;

    explicit Aimer(Arena& arena) {
        handler = arena.bench.scene->CreateNode("Finger")->AddComponent<Orvell::FullScreenInputHandler>();
        arena.bench.level->node().GetComponentsInChildren(robots);
        arena.bench.control.dragFactor = 1;
        pointers.OnDown(kFinger, Centre(), Normalized(Centre()));
    }
    static engine::Vector2 Centre() {
        return {engine::Screen::width() * 0.5f, engine::Screen::height() * 0.5f};
    }
    static engine::Vector2 Normalized(engine::Vector2 p) {
        const float m = static_cast<float>(std::min(engine::Screen::width(), engine::Screen::height()));
        return {p.x / m, p.y / m};
    }
    void Place(engine::Vector2 p) {
        engine::PointerEventData e;
        e.pointerId = kFinger;
        e.position = p;
        e.screenWidth = engine::Screen::width();
        e.screenHeight = engine::Screen::height();
        std::vector<engine::RaycastResult> hits;
        handler->Raycast(e, hits);
        pointers.UpdatePositions(*handler);
    }
    // A drag from the screen point seen in direction x (in the aim's frame) to the centre turns the
    // aim's forward onto x.
    static engine::Vector2 DragFrom(engine::Vector3 x) {
        const float alpha = std::acos(std::clamp(x.z, -1.0f, 1.0f));
        const float s = std::sin(alpha);
        const float h = static_cast<float>(engine::Screen::height());
        if (s < 1e-6f) return Centre();
        const float m = alpha / kFovY;
        return {Centre().x + x.x / s * m * h, Centre().y + x.y / s * m * h};
    }
    void Step(Player& player) {
        const engine::Quaternion aim = player.AimGoal();
        const engine::Vector3 eye = player.Position();
        if (!target || target->Dead()) {
            target = nullptr;
            float nearest = 0;
            for (const Enemy* e : robots) {
                if (e->Dead()) continue;
                const float d = engine::Vector3::Distance(e->hips->WorldCenterOfMass(), eye);
                if (!target || d < nearest) {
                    target = e;
                    nearest = d;
                }
            }
        }
        const Enemy* best = target;
        if (!best) return;
        engine::Vector3 d =
            engine::Quaternion::Inverse(aim) * (best->hips->WorldCenterOfMass() - eye).Normalized();
        const float angle = std::acos(std::clamp(d.z, -1.0f, 1.0f));
        if (angle > kMaxTurn) {
            // Part of the way: the same plane, kMaxTurn from forward.
            engine::Vector3 side(d.x, d.y, 0);
            side = side.Normalized();
            d = engine::Vector3(side.x * std::sin(kMaxTurn), side.y * std::sin(kMaxTurn), std::cos(kMaxTurn));
        }
        Place(DragFrom(d));
        Place(Centre());
    }
};

struct Totals {
    double logic = 0, physics = 0;
    long allocations = 0;
    long steps = 0;
    long shots = 0;
};
std::vector<Totals> g_runs;  // one per repetition

void BM_LevelStep(benchmark::State& state) {
    Arena arena(true);
    for (int i = 0; i < kWarmUp; ++i) {
        arena.Logic();
        arena.Physics();
        arena.Frames();
    }
    Totals t;
    for (auto _ : state) {
        for (int i = 0; i < kSteps; ++i) {
            g_allocations = 0;
            g_counting = true;
            const auto a = Clock::now();
            arena.Logic();
            const auto b = Clock::now();
            arena.Physics();
            const auto c = Clock::now();
            arena.Frames();
            const auto d = Clock::now();
            g_counting = false;
            t.allocations += g_allocations;
            t.logic += std::chrono::duration<double>((b - a) + (d - c)).count();
            t.physics += std::chrono::duration<double>(c - b).count();
            ++t.steps;
        }
    }
    t.shots = static_cast<long>(arena.bench.bullets->Actives().size());
    state.counters["logic_over_physics"] = t.physics > 0 ? t.logic / t.physics : 0;
    g_runs.push_back(t);
}

struct WholeLevel {
    double seconds = 0;  // wall time of every step and frame
    long steps = 0;
    bool cleared = false;
    long deadParts = 0;   // parts of robots that died at least 10 s before the end, looked at then
    long awakeParts = 0;  // of those, the ones still awake 10 s after their robot died
};
std::vector<WholeLevel> g_levels;   // one per repetition
constexpr long kSettleSteps = 500;  // 10 s

std::vector<engine::Rigidbody*> Parts(const Enemy& e) {
    std::vector<engine::Rigidbody*> parts;
    for (const engine::Ref<engine::Rigidbody>* r :
         {&e.hips, &e.head, &e.upperArmL, &e.upperArmR, &e.lowerArmL, &e.lowerArmR, &e.upperLegL,
          &e.upperLegR, &e.lowerLegL, &e.lowerLegR})
        if (engine::Rigidbody* b = r->Get()) parts.push_back(b);
    return parts;
}

// The level from its first step to its end: robots walk in, fight, fall apart and die.
void BM_WholeLevel(benchmark::State& state) {
    WholeLevel w;
    for (auto _ : state) {
        // Each repetition plays its own level, and the same one in every run.
        engine::Random::InitState(static_cast<uint32_t>(g_levels.size()) + 1);
        Arena arena(false);
        std::vector<Enemy*> robots;
        arena.bench.level->node().GetComponentsInChildren(robots);
        std::vector<long> diedAt(robots.size(), -1);
        Aimer aimer(arena);
        // The player holds to the end: a failed level would stop the fight half-way and leave the
        // live robots walking over their fallen mates' parts, which measures neither.
        if (Player* player = arena.bench.level->GetPlayer()) player->settings.deathDamage *= 1e6f;
        std::chrono::duration<double> spent{};
        long steps = 0;
        // Played on past the clear until the last robot's parts have had their 10 s.
        long stopAt = kLevelStepLimit;
        while (steps < stopAt) {
            const auto a = Clock::now();
            if (Player* player = arena.bench.level->GetPlayer()) aimer.Step(*player);
            arena.Logic(&aimer.pointers);
            arena.Physics();
            arena.Frames();
            if (!w.cleared) spent += Clock::now() - a;
            ++steps;
            for (size_t i = 0; i < robots.size(); ++i) {
                if (diedAt[i] < 0 && robots[i]->Dead()) diedAt[i] = steps;
                if (diedAt[i] < 0 || steps - diedAt[i] != kSettleSteps) continue;
                for (engine::Rigidbody* part : Parts(*robots[i])) {
                    ++w.deadParts;
                    if (!part->IsSleeping()) ++w.awakeParts;
                }
            }
            if (!w.cleared && arena.bench.level->End()) {
                w.cleared = arena.bench.level->Cleared();
                w.steps = steps;
                stopAt = std::min<long>(stopAt, steps + kSettleSteps);
            }
        }
        if (!w.cleared) w.steps = steps;
        w.seconds = spent.count();
    }
    g_levels.push_back(w);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The endless fight again, with a pool of parked shells beside the cannons' own, as a long session's
// upgrades leave it. Each repetition plays the same fight; only the pool's size differs.
std::map<long, std::vector<double>> g_parked;  // pool size -> fixed step seconds, one per repetition
constexpr int kParkedSteps = 500;

void BM_ParkedPool(benchmark::State& state) {
    const long parked = state.range(0);
    for (auto _ : state) {
        engine::Random::InitState(7);
        Arena arena(true);
        if (auto shell = arena.content.resources.Load<engine::Template>("Cannons/Bullets/Shell"))
            arena.bench.bullets->Reserve(Bullet::FromTemplate(*shell), nullptr, static_cast<size_t>(parked),
                                         nullptr);
        for (int i = 0; i < kWarmUp; ++i) {
            arena.Logic();
            arena.Physics();
            arena.Frames();
        }
        double spent = 0;
        for (int i = 0; i < kParkedSteps; ++i) {
            const double a = ThreadSeconds();
            arena.Logic();
            arena.Physics();
            spent += ThreadSeconds() - a;
            arena.Frames();
        }
        g_parked[parked].push_back(spent / kParkedSteps);
    }
}

BENCHMARK(BM_LevelStep)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParkedPool)->Arg(20)->Arg(500)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeLevel)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    engine::Log::SetConsoleEcho(false);
    benchmark::Initialize(&argc, argv);
    // Each repetition builds the arena afresh; the time figures below are the medians over them, so
    // one repetition slowed by other work on the machine does not decide them.
    benchmark::RunSpecifiedBenchmarks();
    std::vector<double> ratio, speed, allocations;
    long shots = 0;
    for (const Totals& t : g_runs) {
        if (t.steps <= 0 || t.physics <= 0) continue;
        ratio.push_back(t.logic / t.physics);
        speed.push_back(t.steps * static_cast<double>(kDt) / (t.logic + t.physics));
        allocations.push_back(static_cast<double>(t.allocations) / static_cast<double>(t.steps));
        shots = t.shots;
    }
    if (!speed.empty())
        std::printf("game logic / physics step of the same world: %.3f  (target <= 0.25)\n", Median(ratio));
    std::vector<double> levelSpeed;
    std::string levelSeconds;
    int cleared = 0;
    long deadParts = 0, awakeParts = 0;
    for (const WholeLevel& w : g_levels) {
        if (w.seconds <= 0) continue;
        levelSpeed.push_back(w.steps * static_cast<double>(kDt) / w.seconds);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%s%.1f", levelSeconds.empty() ? "" : " ",
                      w.steps * static_cast<double>(kDt));
        levelSeconds += buf;
        cleared += w.cleared ? 1 : 0;
        deadParts += w.deadParts;
        awakeParts += w.awakeParts;
    }
    if (!levelSpeed.empty())
        std::printf(
            "simulated seconds per wall second, one core, the level from start to end: %.1f  "
            "(target >= 50; cleared in %d of %zu runs, after %s simulated s)\n",
            Median(levelSpeed), cleared, levelSpeed.size(), levelSeconds.c_str());
    if (deadParts > 0)
        std::printf(
            "dead robots' parts still awake 10 s after their robot died: %.3f  (target <= 0.10; %ld of "
            "%ld)\n",
            static_cast<double>(awakeParts) / static_cast<double>(deadParts), awakeParts, deadParts);
    if (!speed.empty()) {
        std::printf("simulated seconds per wall second, one core, eight robots that never die: %.1f\n",
                    Median(speed));
        // The worst repetition: any allocation in a running level is a fault.
        std::printf("heap allocations per fixed step after warm-up: %.3f  (target 0)\n",
                    *std::max_element(allocations.begin(), allocations.end()));
        std::printf("bullets in flight at the end: %ld\n", shots);
    }
    if (!g_parked[20].empty() && !g_parked[500].empty()) {
        const double few = Median(g_parked[20]), many = Median(g_parked[500]);
        std::printf(
            "fixed step with 500 parked bullets over with 20: %.3f  (target about 1; %.3f ms over %.3f ms, "
            "thread CPU time)\n",
            many / few, many * 1e3, few * 1e3);
    }
    benchmark::Shutdown();
    return 0;
}
