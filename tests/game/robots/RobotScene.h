#pragma once
// The shipped robot templates in a small world: a floor, an optional player (a kinematic body with
// a Player on it) and robots placed on the floor, stepped in the game's order.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioComponents.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsRegistration.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/RenderRegistration.h"
#include "engine/resources/Resources.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Template.h"
#include "engine/ui/UiComponents.h"
#include "game/combat/Enemy.h"
#include "game/combat/Player.h"
#include "game/host/AllTypes.h"
#include "game/host/GameComponents.h"
#include "kit/input/InputComponents.h"
#include "kit/rendering/RenderingComponents.h"
#include "kit/services/ServicesComponents.h"
#include "kit/sound/SoundComponents.h"
#include "tests/support/GameScene.h"

namespace robots_test {

using engine::Vector3;
constexpr float kDt = 0.02f;

using Content = test_support::GameContent;

struct RobotScene : test_support::GameScene {
    Player* player = nullptr;
    std::vector<Enemy*> enemies;

    RobotScene() : GameScene("Robots") {
        world->SetGravity({0, -9.81f, 0});
        Floor({200, 1, 200});
    }

    // A player's body held still at position (its centre of mass is what robots chase).
    Player* AddPlayer(Vector3 position, float radius = 0.5f) {
        engine::Node* n = scene->CreateNode("Player");
        n->SetPosition(position);
        auto* body = n->AddComponent<engine::Rigidbody>();
        body->isKinematic = true;
        n->AddComponent<engine::SphereCollider>()->radius = radius;
        player = n->AddComponent<Player>();
        player->body = body;
        player->settings.deathDamage = 1e9f;
        return player;
    }

    // The robot template placed at position, facing yaw degrees, and started.
    Enemy* AddRobot(const std::string& kind, Vector3 position, float yaw = 0, float enemyMultiplier = 1) {
        auto t = content.Load("Robots/" + kind);
        if (!t) return nullptr;
        engine::Node* n = t->Instantiate(scene);
        n->SetPositionAndRotation(position, engine::Quaternion::Euler(0, yaw, 0));
        world->SyncTransforms();
        Enemy* e = n->GetComponent<Enemy>();
        if (!e) return nullptr;
        e->ManualStart(nullptr, nullptr, enemyMultiplier);
        enemies.push_back(e);
        return e;
    }

    // Fixed steps in the game's order (robots, physics), each followed by a frame step.
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            for (Enemy* e : enemies) e->ManualFixedUpdate(kDt, player, nullptr, nullptr);
            world->Step(kDt);
            for (Enemy* e : enemies) e->ManualUpdate(kDt);
        }
    }
    void Seconds(float s) { Step(static_cast<int>(s / kDt + 0.5f)); }
};

// How far a body's up axis leans from world up, in degrees.
inline float TiltDegrees(const engine::Rigidbody& body) {
    return Vector3::Angle(body.node().Up(), Vector3::Up());
}

inline float HorizontalDistance(Vector3 a, Vector3 b) {
    Vector3 d = a - b;
    d.y = 0;
    return d.Magnitude();
}

}  // namespace robots_test
