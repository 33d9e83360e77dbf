#pragma once
// One shot as a cannon asks the bullet pool for it: which bullet, who fires, from where, at what.
#include "engine/core/Vector3.h"
#include "game/rules/SaveData.h"

namespace engine {
class Component;
class Rigidbody;
}  // namespace engine
class Bullet;
class IEffectPlayer;
class ParticleRenderer;

struct FireRequest {
    const Bullet* bulletTemplate = nullptr;  // the template's Bullet (Bullet::FromTemplate), the pool's key
    engine::Component* cannon = nullptr;     // the firing cannon; effects stop once it is gone
    IEffectPlayer* effects = nullptr;  // where the bullet's hit effects play (the cannon's)     // the firing
                                       // cannon; its IEffectPlayer gets the bullet's effects
    ParticleRenderer* particleRenderer = nullptr;          // draws the trails of bullets made for this shot
    engine::Vector3 direction{};                           // unit muzzle direction
    engine::Vector3 cannonToTarget{};                      // the line of sight the bullet falls back to
    engine::Vector3 position{};                            // the muzzle
    engine::Rigidbody* target = nullptr;                   // the locked target, none to fly straight
    engine::Vector3 localPoint{};                          // the aim point in the target's frame
    const SaveData::CannonLevels* cannonLevels = nullptr;  // none: the template's values
    float energy = 1;
};
