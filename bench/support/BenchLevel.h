#pragma once
// A level built in code for the benchmarks: the shipped player and robot templates on a floor, a
// bullet pool, and an owner that ignores kills and sounds. Each bench places its robots and steps
// the level its own way; the build order here is the one their figures were measured with.
#include <string>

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

namespace bench {

// Every component type registered and the shipped content loadable (the current resources while
// it lives).
struct BenchContent {
    engine::ComponentRegistry registry;
    engine::Resources resources{BRAWNFIRE_CONTENT_DIR};
    engine::TemplateLoader loader{registry, &resources};
    BenchContent() {
        RegisterAllTypes(registry, resources, loader);
        engine::Resources::SetCurrent(&resources);
    }
    ~BenchContent() { engine::Resources::SetCurrent(nullptr); }
    BenchContent(const BenchContent&) = delete;
    BenchContent& operator=(const BenchContent&) = delete;
};

class SilentOwner final : public ILevelOwner {
public:
    void OnEnemyDie(Enemy&) override {}
    bool SoundOn() const override { return false; }
    void PlaySe(const std::string&, float, bool, bool, float, float) override {}
};

struct BenchLevel {
    static constexpr float kDt = 0.02f;

    engine::Resources& resources;
    engine::SceneManager manager;
    engine::Scene* scene = nullptr;
    engine::PhysicsWorld* world = nullptr;
    BulletManager* bullets = nullptr;
    Level* level = nullptr;
    engine::Node* root = nullptr;
    Player* player = nullptr;
    SilentOwner owner;
    SaveData::CannonLevels cannonLevels{2, 2, 2, 2};
    PlayerControlSettings control;

    // The scene, its world, the bullet pool, a square floor of floorSize and the player at eye height.
    BenchLevel(engine::Resources& content, const char* sceneName, float floorSize) : resources(content) {
        scene = manager.CreateScene(sceneName);
        world = scene->AddSystem<engine::PhysicsWorld>();
        world->SetGravity({0, -9.81f, 0});
        bullets = scene->CreateNode("Bullets")->AddComponent<BulletManager>();
        bullets->ManualStart();
        root = scene->CreateNode("Level");
        level = root->AddComponent<Level>();
        engine::Node* floor = root->AddChild("Floor");
        floor->SetPosition({0, -0.5f, 0});
        floor->AddComponent<engine::BoxCollider>()->size = {floorSize, 1, floorSize};
        if (auto t = resources.Load<engine::Template>("Player/Player")) {
            engine::Node* p = t->Instantiate(root);
            p->SetLocalPosition({0, 1.2f, 0});
            player = p->GetComponent<Player>();
        }
    }

    // A shipped robot facing yawDegrees; immortal ones keep fighting for as long as the bench runs.
    void AddRobot(const std::string& kind, engine::Vector3 position, float yawDegrees, bool immortal) {
        auto t = resources.Load<engine::Template>("Robots/" + kind);
        if (!t) return;
        engine::Node* n = t->Instantiate(root);
        n->SetPositionAndRotation(position, engine::Quaternion::Euler(0, yawDegrees, 0));
        if (immortal) n->GetComponent<Enemy>()->settings.maxDamage.Multiply(1e6f);
    }

    // Starts the level with two upgraded cannons, once every robot is placed.
    void Start() {
        world->SyncTransforms();
        level->ManualStart(&owner, nullptr, nullptr, {"CannonDefault", "CannonTwin"},
                           {&cannonLevels, &cannonLevels}, 1, 10);
    }

    // The fixed step's game logic, then the physics step, as the game orders them.
    void Logic(Orvell::PointerState* pointers = nullptr, float fovY = 1.0f) {
        bullets->ManualFixedUpdate(kDt);
        level->ManualFixedUpdate(kDt, pointers, fovY, &control, bullets, nullptr);
    }
    void Physics() { world->Step(kDt); }
    void Frame(float dt) {
        bullets->ManualUpdate(dt);
        level->ManualUpdate(dt);
    }
};

}  // namespace bench
