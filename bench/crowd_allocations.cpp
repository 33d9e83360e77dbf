// Heap allocations per fixed step, Bullet's included, with N shipped robots (all five kinds, mixed)
// crowding around the player, who keeps firing two cannons at them. The robots cannot die, so N
// holds, and neither can the player. Prints one line per N after a warm-up (targets: 0 at 8 robots, at most 1
// at 64).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "bench/support/HeapCounter.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/resources/Resources.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Template.h"
#include "game/combat/BulletManager.h"
#include "game/combat/Enemy.h"
#include "game/combat/Player.h"
#include "game/flow/Level.h"
#include "game/host/AllTypes.h"

namespace {

constexpr float kDt = 0.02f;
constexpr float kFrame = 1.0f / 60;
constexpr int kWarmUp = 300;
constexpr int kSteps = 500;
const char* const kKinds[] = {"Walker", "Scout", "Brawler", "Flyer", "Gunner"};

class SilentOwner final : public ILevelOwner {
public:
    void OnEnemyDie(Enemy&) override {}
    void PlaySe(const std::string&, float, bool, bool, float, float) override {}
};

struct Crowd {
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

    explicit Crowd(int robots) {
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
        floor->AddComponent<engine::BoxCollider>()->size = {200, 1, 200};
        if (auto player = resources.Load<engine::Template>("Player/Player")) {
            engine::Node* p = player->Instantiate(root);
            p->SetLocalPosition({0, 1.2f, 0});
            // Neither does the player, so it keeps firing into the crowd.
            if (Player* pc = p->GetComponent<Player>()) pc->settings.deathDamage *= 1e6f;
        }
        // Rows of a fan ahead of the player, in its aim, walking in.
        for (int i = 0; i < robots; ++i) {
            auto t = resources.Load<engine::Template>(std::string("Robots/") + kKinds[i % 5]);
            if (!t) continue;
            engine::Node* n = t->Instantiate(root);
            const int row = i / 16, column = i % 16;
            const float a = (static_cast<float>(column) - 7.5f) * 0.08f;
            const float r = 9 + 2.5f * static_cast<float>(row);
            n->SetPositionAndRotation({r * std::sin(a), 0, r * std::cos(a)},
                                      engine::Quaternion::Euler(0, 180 + a * 57.3f, 0));
            n->GetComponent<Enemy>()->settings.maxDamage.Multiply(1e6f);
        }
        world->SyncTransforms();
        level->ManualStart(&owner, nullptr, nullptr, {"CannonDefault", "CannonTwin"},
                           {&cannonLevels, &cannonLevels}, 1, 10, nullptr);
    }
    ~Crowd() { engine::Resources::SetCurrent(nullptr); }

    void Step() {
        bullets->ManualFixedUpdate(kDt);
        level->ManualFixedUpdate(kDt, nullptr, 1.0f, &control, bullets, nullptr);
        world->Step(kDt);
        frameClock += kDt;
        while (frameClock >= kFrame) {
            frameClock -= kFrame;
            bullets->ManualUpdate(kFrame);
            level->ManualUpdate(kFrame);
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
