#pragma once
// A physics scene that reads the game's templates (the real content, or a copy with extra files):
// what the player, cannon and dummy tests stand their actors in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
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
#include "game/combat/BulletManager.h"
#include "game/combat/ShootTarget.h"
#include "game/host/GameComponents.h"
#include "tests/support/GameScene.h"
#include "tests/support/TempDir.h"

namespace shooter_test {

namespace fs = std::filesystem;
constexpr float kDt = 0.02f;

// A shoot target whose role answers the test sets.
class FakeTarget : public ShootTarget {
    ENGINE_COMPONENT(FakeTarget)
    bool dead = false;
    // These fields are the whole behaviour: a test flips one and the matching override below
    // returns it. The hit handlers return 0 and touch neither bullet nor body.
    bool nonTargetable = false;
    bool connected = true;
    bool lockOnPoint = false;
    engine::Vector3 GetVelocityBeforeHit(const engine::Rigidbody*) const override { return {}; }
    float OnBulletHit(engine::Rigidbody*, Bullet&, const engine::Collision&) override { return 0; }
    float OnExplosionHit(engine::Rigidbody*, Bullet&, engine::Collider&) override { return 0; }
    bool Dead() const override { return dead; }
    bool NonTargetable() const override { return nonTargetable; }
    bool IsConnected(const engine::Rigidbody*) const override { return connected; }
    bool LockOnPointEnabled() const override { return lockOnPoint; }
};

// A content folder of the test's own: copies of the real folders named, plus files the test writes.
class ContentCopy {
public:
    explicit ContentCopy(std::initializer_list<const char*> folders) {
        const fs::path real = BRAWNFIRE_CONTENT_DIR;
        for (const char* f : folders) fs::copy(real / f, path() / f, fs::copy_options::recursive);
    }
    void Write(const std::string& file, const std::string& text) const {
        fs::create_directories((path() / file).parent_path());
        std::ofstream(path() / file) << text;
    }
    const fs::path& path() const { return dir_.Path(); }

private:
    TempDir dir_{"brawnfire-shooters"};
};

class ShooterScene : public test_support::GameScene {
public:
    explicit ShooterScene(const fs::path& contentDir = BRAWNFIRE_CONTENT_DIR)
        : GameScene("Shooters", contentDir) {
        engine::Time::Reset();
        engine::Screen::Reset();
        engine::Random::InitState(7);
        content.registry.Register<FakeTarget>();
        bullets = scene->CreateNode("Bullets")->AddComponent<BulletManager>();
        bullets->ManualStart();
    }

    // A sphere body carrying a FakeTarget.
    FakeTarget* Target(const std::string& name, engine::Vector3 position, float radius = 0.5f) {
        engine::Node* n = scene->CreateNode(name);
        n->SetPosition(position);
        auto* rb = n->AddComponent<engine::Rigidbody>();
        // Keeps the target hanging where the test put it.
        rb->useGravity = false;
        n->AddComponent<engine::SphereCollider>()->radius = radius;
        return n->AddComponent<FakeTarget>();
    }

    // A collider without a Rigidbody, so it acts as fixed scenery.
    engine::BoxCollider* StaticBox(const std::string& name, engine::Vector3 position, engine::Vector3 size) {
        engine::Node* n = scene->CreateNode(name);
        n->SetPosition(position);
        auto* c = n->AddComponent<engine::BoxCollider>();
        c->size = size;
        return c;
    }

    // The bullets' step, then the world's: the order the game keeps.
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            bullets->ManualFixedUpdate(kDt);
            world->Step(kDt);
            // Ends the frame after each step, so with n above 1 an object destroyed in one step is
            // gone before the next. Pointers to such objects must not be kept across Step.
            manager.EndOfFrame();
        }
    }

    engine::Resources& resources() { return content.resources; }
    engine::LogCapture& log() { return log_; }

    engine::LogCapture log_;
    BulletManager* bullets = nullptr;
};

}  // namespace shooter_test
