#pragma once
// A small physics scene for bullets: a bullet pool, bullet templates built in code, a recording
// cannon, targets, and a step that keeps the game's order (pool, targets, physics, then the frame).
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Template.h"
#include "game/combat/Bullet.h"
#include "game/combat/BulletExplosion.h"
#include "game/combat/BulletManager.h"
#include "game/combat/DynamicObject.h"
#include "game/combat/TestTarget.h"
#include "game/effects/ParticleRenderer.h"
#include "game/effects/SphereParticleEmitter.h"
#include "game/rules/EffectPlayer.h"
#include "game/rules/LevelTable.h"

namespace combat_test {

using engine::Vector3;
// Fixed step in seconds: 0.02 makes 50 steps per second, so Step(50) covers one second.
constexpr float kDt = 0.02f;

// Stands in for a cannon: records the effects its bullets ask for.
class RecordingCannon final : public engine::Component, public IEffectPlayer {
    ENGINE_COMPONENT(RecordingCannon)
public:
    struct Effect {
        LevelEffectType type;
        Vector3 point;
        float strength;
    };
    void PlayEffect(LevelEffectType type, Vector3 point, float strength) override {
        effects.push_back({type, point, strength});
    }
    bool SoundOn() const override { return false; }
    void PlaySe(const std::string&, float, bool, bool, float, float) override {}
    int Count(LevelEffectType type) const {
        int n = 0;
        for (const Effect& e : effects) n += e.type == type;
        return n;
    }
    const Effect* First(LevelEffectType type) const {
        for (const Effect& e : effects)
            if (e.type == type) return &e;
        return nullptr;
    }
    std::vector<Effect> effects;
};

// The defaults describe a bullet with no guidance, explosion or trail, so a test sets only the
// fields it is about. The fields from fuseRadius to damageFactor are read only when explosive is
// true.
struct BulletRecipe {
    float speed = 10;
    float guide = 0;
    float airResistance = 0;
    int32_t guidePrecision = 16;
    float life = 4;
    bool enemySide = false;
    bool useGravity = true;
    float mass = 0.1f;
    float radius = 0.05f;
    Vector3 modelScale{0.1f, 0.1f, 0.1f};
    bool explosive = false;
    float fuseRadius = 0.01f;
    float power = 1;
    float powerDecay = 1;
    float maxRadius = 1;
    float blastSpeed = 1;
    float damageFactor = 1;
    float trailPerSecond = 0;  // 0: no trail emitter
};

// A bullet template as content would describe it: body, collider and model on the root, the
// explosion (trigger and glowing model) on a child.
inline std::shared_ptr<engine::Template> MakeBulletTemplate(const BulletRecipe& s,
                                                            const std::string& name = "Bullet") {
    auto root = std::make_unique<engine::Node>(name);
    auto* body = root->AddComponent<engine::Rigidbody>();
    body->mass = s.mass;
    body->drag = 0;
    body->angularDrag = 0;
    body->useGravity = s.useGravity;
    auto* collider = root->AddComponent<engine::SphereCollider>();
    collider->radius = s.radius;
    engine::Node* model = root->AddChild("Model");
    model->SetLocalScale(s.modelScale);
    auto* renderer = model->AddComponent<engine::MeshRenderer>();
    auto* bullet = root->AddComponent<Bullet>();
    bullet->body = body;
    bullet->collider = collider;
    bullet->renderer = renderer;
    bullet->speed = s.speed;
    bullet->guide = s.guide;
    bullet->airResistance = s.airResistance;
    bullet->guidePrecision = s.guidePrecision;
    bullet->life = s.life;
    bullet->enemySide = s.enemySide;
    if (s.trailPerSecond > 0) {
        auto* emitter = root->AddComponent<SphereParticleEmitter>();
        emitter->countPerSec = s.trailPerSecond;
        emitter->emitRadius = 0.02f;
        emitter->particleRadius = 0.05f;
        emitter->color = {1, 0.8f, 0.3f, 1};
        bullet->particleEmitter = emitter;
    }
    if (s.explosive) {
        engine::Node* blast = root->AddChild("Explosion");
        auto* trigger = blast->AddComponent<engine::SphereCollider>();
        trigger->isTrigger = true;
        trigger->radius = s.fuseRadius;
        engine::Node* glow = blast->AddChild("Glow");
        auto* glowRenderer = glow->AddComponent<engine::MeshRenderer>();
        auto* explosion = blast->AddComponent<BulletExplosion>();
        explosion->trigger = trigger;
        explosion->renderer = glowRenderer;
        explosion->fuseRadius = s.fuseRadius;
        explosion->power = s.power;
        explosion->powerDecay = s.powerDecay;
        explosion->maxRadius = s.maxRadius;
        explosion->speed = s.blastSpeed;
        explosion->damageFactor = s.damageFactor;
        bullet->explosion = explosion;
    }
    // The template takes over the whole node tree; the default name gives the path Bullets/Bullet.
    return std::make_shared<engine::Template>("Bullets/" + name, std::move(root));
}

struct CombatScene {
    engine::SceneManager manager;
    engine::Scene* scene;
    engine::PhysicsWorld* world;
    BulletManager* bullets;
    RecordingCannon* cannon;
    std::vector<TestTarget*> testTargets;
    std::vector<DynamicObject*> props;

    explicit CombatScene(Vector3 gravity = {0, -9.81f, 0}) {
        // The echo is a static setting that outlives the scene, so the destructor turns it on
        // again, whatever it was before.
        engine::Log::SetConsoleEcho(false);
        scene = manager.CreateScene("Combat");
        world = scene->AddSystem<engine::PhysicsWorld>();
        world->SetGravity(gravity);
        bullets = scene->CreateNode("Bullets")->AddComponent<BulletManager>();
        bullets->ManualStart();
        cannon = scene->CreateNode("Cannon")->AddComponent<RecordingCannon>();
    }
    ~CombatScene() { engine::Log::SetConsoleEcho(true); }

    // One fixed step in the game's order, then one frame.
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            // Game code runs before world->Step, so it sees the velocities from before this step's
            // collisions. ManualUpdate follows once per fixed step, so a frame here lasts exactly
            // kDt.
            bullets->ManualFixedUpdate(kDt);
            for (TestTarget* t : testTargets) t->ManualFixedUpdate(kDt);
            for (DynamicObject* p : props) p->ManualFixedUpdate(kDt);
            world->Step(kDt);
            bullets->ManualUpdate(kDt);
        }
    }

    Bullet* Fire(const Bullet* bulletTemplate, Vector3 position, Vector3 direction,
                 engine::Rigidbody* target = nullptr, float energy = 1,
                 const SaveData::CannonLevels* levels = nullptr, engine::Component* firingCannon = nullptr,
                 ParticleRenderer* trails = nullptr) {
        FireRequest shot;
        shot.bulletTemplate = bulletTemplate;
        shot.cannon = firingCannon ? firingCannon : cannon;
        shot.effects = dynamic_cast<IEffectPlayer*>(shot.cannon);
        shot.particleRenderer = trails;
        shot.direction = shot.cannonToTarget = direction;
        shot.position = position;
        shot.target = target;
        shot.cannonLevels = levels;
        shot.energy = energy;
        bullets->Fire(shot);
        return bullets->Actives().back();
    }

    engine::Node* Floor() {
        engine::Node* n = scene->CreateNode("Floor");
        // The box is 1 high and centred at -0.5, so its top face lies at y = 0. It has no
        // Rigidbody and serves as fixed ground.
        n->SetPosition({0, -0.5f, 0});
        n->AddComponent<engine::BoxCollider>()->size = {40, 1, 40};
        return n;
    }

    engine::Rigidbody* Box(const std::string& name, Vector3 position, Vector3 size, float mass,
                           engine::Node* parent = nullptr) {
        engine::Node* n = scene->CreateNode(name, parent);
        n->SetPosition(position);
        auto* rb = n->AddComponent<engine::Rigidbody>();
        rb->mass = mass;
        n->AddComponent<engine::BoxCollider>()->size = size;
        return rb;
    }

    TestTarget* AddTestTarget(Vector3 position, Vector3 size, float mass = 1, bool useGravity = true) {
        engine::Rigidbody* rb = Box("TestTarget", position, size, mass);
        rb->useGravity = useGravity;
        auto* t = rb->node().AddComponent<TestTarget>();
        t->body = rb;
        t->ManualStart();
        testTargets.push_back(t);
        return t;
    }

    DynamicObject* AddProp(Vector3 position, Vector3 size, float mass = 1) {
        engine::Rigidbody* rb = Box("Prop", position, size, mass);
        auto* p = rb->node().AddComponent<DynamicObject>();
        p->body = rb;
        // Unlike a test target, a prop gets no ManualStart; being in this list is what makes Step
        // update it.
        props.push_back(p);
        return p;
    }
};

// How far a body's up axis leans from world up, in degrees.
inline float TiltDegrees(const engine::Rigidbody& body) {
    // 0 is upright, 90 lying on its side, 180 upside down; turning about the vertical axis changes
    // nothing.
    return Vector3::Angle(body.node().Up(), Vector3::Up());
}

}  // namespace combat_test
