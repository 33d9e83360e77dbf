#pragma once
// The four kinds of hit effect, and the one road by which combat asks for effects and sounds: the
// level's player, robots, cannons and bullets hold the effect player they were started with (the
// level, or the showroom's sound-only one) and call it for both.
#include <cstdint>
#include <string>

#include "engine/core/Vector3.h"

enum class LevelEffectType : int32_t { Hit = 0, GroundHit = 1, ExplosionHit = 2, Explosion = 3 };

class IEffectPlayer {
public:
    virtual ~IEffectPlayer() = default;
    virtual void PlayEffect(LevelEffectType type, engine::Vector3 point, float strength) = 0;
    // Whether sounds are heard at all: without, callers skip a sound and what they draw for it.
    virtual bool SoundOn() const = 0;
    // Plays a sound effect (volume in decibels).
    virtual void PlaySe(const std::string& name, float volume, bool loop, bool stopSame, float pitch,
                        float delay) = 0;
};
