#pragma once
// The four kinds of hit effect, and the role through which cannons, bullets and explosions ask
// their owner (player or enemy, which forward to their level) for one.
#include <cstdint>

#include "engine/core/Vector3.h"

enum class LevelEffectType : int32_t { Hit = 0, GroundHit = 1, ExplosionHit = 2, Explosion = 3 };

class IEffectPlayer {
public:
    virtual ~IEffectPlayer() = default;
    virtual void PlayEffect(LevelEffectType type, engine::Vector3 point, float strength) = 0;
};
