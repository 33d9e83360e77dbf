#include "app/bot/SceneTargets.h"

#include "engine/scene/Node.h"
#include "game/combat/Enemy.h"
#include "game/combat/Player.h"

namespace bot {

void AimOf(const Player& player, engine::Vector3& eye, engine::Quaternion& aim) {
    eye = player.node().Position();
    aim = player.node().Rotation();
}

void CollectLiveTargets(const engine::Node* root, std::vector<engine::Vector3>& targets) {
    targets.clear();
    if (!root) return;
    std::vector<Enemy*> enemies;
    root->GetComponentsInChildren(enemies);
    for (const Enemy* e : enemies)
        if (!e->Dead()) targets.push_back(e->node().Position());
}

}  // namespace bot
