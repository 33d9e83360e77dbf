#include "app/bot/SceneTargets.h"

#include "engine/physics/Rigidbody.h"
#include "engine/scene/Node.h"
#include "game/combat/Enemy.h"
#include "game/combat/Player.h"
#include "game/combat/TestTarget.h"

namespace bot {

void AimOf(const Player& player, engine::Vector3& eye, engine::Quaternion& aim) {
    // The main body's node is the eye and its forward the aim axis; the goal is where the drags so far
    // have sent the aim (the body follows it).
    const engine::Rigidbody* body = player.Body();
    eye = body ? body->node().Position() : player.node().Position();
    aim = player.AimGoal();
}

namespace {

bool Live(const ShootTarget& t) {
    return !t.Dead() && !t.NonTargetable() && t.node().ActiveInHierarchy();
}

// Where a target's body is: its centre of mass, or its node when it has no body.
engine::Vector3 AimPoint(const ShootTarget& t, const engine::Rigidbody* body) {
    return body ? body->WorldCenterOfMass() : t.node().Position();
}

}  // namespace

void CollectLiveTargets(const engine::Node* root, SceneScratch& scratch,
                        std::vector<engine::Vector3>& targets) {
    targets.clear();
    if (!root) return;
    // Robots and test targets are what the bot hunts; props and bullets are only in the way.
    scratch.enemies.clear();
    root->GetComponentsInChildren(scratch.enemies);
    for (const Enemy* e : scratch.enemies)
        if (Live(*e)) targets.push_back(AimPoint(*e, e->hips.Get()));  // the root stays where it was placed
    scratch.testTargets.clear();
    root->GetComponentsInChildren(scratch.testTargets);
    for (const TestTarget* t : scratch.testTargets)
        if (Live(*t)) targets.push_back(AimPoint(*t, t->Body()));
}

}  // namespace bot
