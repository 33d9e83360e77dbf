// Heap allocations per fixed step, Bullet's included, with N shipped robots (all five kinds, mixed)
// crowding around the player, who keeps firing two cannons at them. The robots cannot die, so N
// holds, and neither can the player. Prints one line per N after a warm-up (targets: 0 at 8 robots, at most 1
// at 64).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "bench/support/BenchLevel.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/resources/Resources.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Template.h"
#include "game/combat/BulletManager.h"
#include "game/combat/Enemy.h"
#include "game/combat/Level.h"
#include "game/combat/Player.h"
#include "game/host/AllTypes.h"
#include "tests/support/AllocationCounter.h"

namespace {

constexpr float kDt = 0.02f;
constexpr float kFrame = 1.0f / 60;
constexpr int kWarmUp = 300;
constexpr int kSteps = 500;
const char* const kKinds[] = {"Walker", "Scout", "Brawler", "Flyer", "Gunner"};

struct Crowd {
    bench::BenchContent content;
    bench::BenchLevel bench{content.resources, "Bench", 200};
    double frameClock = 0;

    explicit Crowd(int robots) {
        // Neither does the player die, so it keeps firing into the crowd.
        if (bench.player) bench.player->settings.deathDamage *= 1e6f;
        // Rows of a fan ahead of the player, in its aim, walking in.
        for (int i = 0; i < robots; ++i) {
            const int row = i / 16, column = i % 16;
            const float a = (static_cast<float>(column) - 7.5f) * 0.08f;
            const float r = 9 + 2.5f * static_cast<float>(row);
            bench.AddRobot(kKinds[i % 5], {r * std::sin(a), 0, r * std::cos(a)}, 180 + a * 57.3f, true);
        }
        bench.Start();
    }

    void Step() {
        bench.Logic();
        bench.Physics();
        frameClock += kDt;
        while (frameClock >= kFrame) {
            frameClock -= kFrame;
            bench.Frame(kFrame);
        }
    }
};

std::map<int, double> g_perStep;

void BM_CrowdAllocations(benchmark::State& state) {
    const int robots = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Crowd crowd(robots);
        for (int i = 0; i < kWarmUp; ++i) crowd.Step();
        g_allocations = 0;
        g_counting = true;
        for (int i = 0; i < kSteps; ++i) crowd.Step();
        g_counting = false;
        g_perStep[robots] = static_cast<double>(g_allocations.load()) / kSteps;
    }
    state.counters["allocations_per_step"] = g_perStep[robots];
}

BENCHMARK(BM_CrowdAllocations)->Arg(8)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    engine::Log::SetConsoleEcho(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (auto [robots, perStep] : g_perStep)
        std::printf(
            "heap allocations per fixed step after warm-up, Bullet's counted, %d robots: %.3f  (target %s)\n",
            robots, perStep, robots <= 8 ? "0" : "<= 1");
    benchmark::Shutdown();
    return 0;
}
