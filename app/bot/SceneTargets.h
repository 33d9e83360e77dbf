#pragma once
// What the bot reads off the scene: where the player looks from and along, and where the live
// targets are. Kept apart so the feeder does not depend on how the combat classes are laid out.
#include <vector>

#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"

namespace engine {
class Node;
}
class Enemy;
class Player;
class TestTarget;

namespace bot {

// The player's eye point and aim goal.
void AimOf(const Player& player, engine::Vector3& eye, engine::Quaternion& aim);

// Lists reused from frame to frame, so that looking allocates nothing once they have grown.
struct SceneScratch {
    std::vector<Enemy*> enemies;
    std::vector<TestTarget*> testTargets;
};

// Aim points of every live, targetable robot and test target under root, in scene order
// (deterministic). targets is cleared first; it keeps its capacity.
void CollectLiveTargets(const engine::Node* root, SceneScratch& scratch,
                        std::vector<engine::Vector3>& targets);

}  // namespace bot
