// One level with 8 shipped robots around the player, whose cannons keep firing at them. Prints,
// from one run:
//   - the fixed step's game logic (bullets, player, robots, props, frame work) over the physics step
//     of the same world, with the robots' limits raised so that nobody dies and the fire goes on
//     (target at most 0.25);
//   - simulated seconds per wall second of the whole loop on one core, for the level played from
//     its start to its end with the robots as shipped (target at least 50), and for the endless
//     fight above, the worst case;
//   - heap allocations per fixed step after the warm-up (target 0).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/audio/AudioComponents.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsRegistration.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/RenderRegistration.h"
#include "engine/resources/Resources.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Template.h"
#include "engine/ui/UiComponents.h"
#include "game/combat/BulletManager.h"
#include "game/combat/Enemy.h"
#include "game/combat/Level.h"
#include "game/combat/Player.h"
#include "game/host/AllTypes.h"
#include "game/host/GameComponents.h"
#include "kit/input/InputComponents.h"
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
const char* const kRobots[] = {"Walker", "Walker", "Scout", "Brawler", "Flyer", "Gunner", "Scout", "Gunner"};

class SilentOwner final : public ILevelOwner {
public:
    void OnEnemyDie(Enemy&) override {}
    void PlaySe(const std::string&, float, bool, bool, float, float) override {}
};

struct Arena {
    engine::ComponentRegistry registry;
    engine::Resources resources{BRAWNFIRE_CONTENT_DIR};
    engine::TemplateLoader loader{registry, &resources};
    engine::SceneManager manager;
    engine::Scene* scene = nullptr;
    engine::PhysicsWorld* world = nullptr;
    BulletManager* bullets = nullptr;
    Level* level = nullptr;
    SilentOwner owner;
    SaveData::CannonLevels cannonLevels{2, 2, 2, 2};
    PlayerControlSettings control;
    double frameClock = 0;

    explicit Arena(bool immortal) {
        RegisterAllTypes(registry, resources, loader);
        engine::Resources::SetCurrent(&resources);

        scene = manager.CreateScene("Bench");
        world = scene->AddSystem<engine::PhysicsWorld>();
        world->SetGravity({0, -9.81f, 0});
        bullets = scene->CreateNode("Bullets")->AddComponent<BulletManager>();
        bullets->ManualStart();
        engine::Node* root = scene->CreateNode("Level");
        level = root->AddComponent<Level>();
        engine::Node* floor = root->AddChild("Floor");
        floor->SetPosition({0, -0.5f, 0});
        floor->AddComponent<engine::BoxCollider>()->size = {80, 1, 80};
        if (auto player = resources.Load<engine::Template>("Player/Player"))
            player->Instantiate(root)->SetLocalPosition({0, 1.2f, 0});
        // A fan ahead of the player, in its aim, far enough that they keep walking in.
        for (int i = 0; i < 8; ++i) {
            auto t = resources.Load<engine::Template>(std::string("Robots/") + kRobots[i]);
            if (!t) continue;
            engine::Node* n = t->Instantiate(root);
            const float a = (static_cast<float>(i) - 3.5f) * 0.12f;
            n->SetPositionAndRotation({9 * std::sin(a), 0, 9 * std::cos(a)},
                                      engine::Quaternion::Euler(0, 180 + a * 57.3f, 0));
            // Nobody dies, so the fire never stops.
            if (immortal) n->GetComponent<Enemy>()->settings.maxDamage.Multiply(1e6f);
        }
        world->SyncTransforms();
        level->ManualStart(&owner, nullptr, nullptr, {"CannonDefault", "CannonTwin"},
                           {&cannonLevels, &cannonLevels}, 1, 10, nullptr);
    }
    ~Arena() { engine::Resources::SetCurrent(nullptr); }

    void Logic() {
        bullets->ManualFixedUpdate(kDt);
        level->ManualFixedUpdate(kDt, nullptr, 1.0f, &control, bullets, nullptr);
    }
    void Physics() { world->Step(kDt); }
    // The frames that fall in one fixed step at 60 frames per second.
    void Frames() {
        frameClock += kDt;
        while (frameClock >= kFrame) {
            frameClock -= kFrame;
            bullets->ManualUpdate(kFrame);
            level->ManualUpdate(kFrame);
        }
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
    t.shots = static_cast<long>(arena.bullets->Actives().size());
    state.counters["logic_over_physics"] = t.physics > 0 ? t.logic / t.physics : 0;
    g_runs.push_back(t);
}

struct WholeLevel {
    double seconds = 0;  // wall time of every step and frame
    long steps = 0;
    bool cleared = false;
};
std::vector<WholeLevel> g_levels;  // one per repetition

// The level from its first step to its end: robots walk in, fight, fall apart and die.
void BM_WholeLevel(benchmark::State& state) {
    WholeLevel w;
    for (auto _ : state) {
        Arena arena(false);
        const auto a = Clock::now();
        while (!arena.level->End() && w.steps < kLevelStepLimit) {
            arena.Logic();
            arena.Physics();
            arena.Frames();
            ++w.steps;
        }
        w.seconds = std::chrono::duration<double>(Clock::now() - a).count();
        w.cleared = arena.level->Cleared();
    }
    g_levels.push_back(w);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

BENCHMARK(BM_LevelStep)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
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
    if (!speed.empty()) {
        std::printf("game logic / physics step of the same world: %.3f  (target <= 0.25)\n", Median(ratio));
        std::vector<double> levelSpeed;
        double levelSeconds = 0;
        int cleared = 0;
        for (const WholeLevel& w : g_levels) {
            if (w.seconds <= 0) continue;
            levelSpeed.push_back(w.steps * static_cast<double>(kDt) / w.seconds);
            levelSeconds = w.steps * static_cast<double>(kDt);
            cleared += w.cleared ? 1 : 0;
        }
        if (!levelSpeed.empty())
            std::printf(
                "simulated seconds per wall second, one core, the level from start to end: %.1f  "
                "(target >= 50; %.1f simulated s, cleared in %d of %zu runs)\n",
                Median(levelSpeed), levelSeconds, cleared, levelSpeed.size());
        std::printf("simulated seconds per wall second, one core, eight robots that never die: %.1f\n",
                    Median(speed));
        // The worst repetition: any allocation in a running level is a fault.
        std::printf("heap allocations per fixed step after warm-up: %.3f  (target 0)\n",
                    *std::max_element(allocations.begin(), allocations.end()));
        std::printf("bullets in flight at the end: %ld\n", shots);
    }
    benchmark::Shutdown();
    return 0;
}
