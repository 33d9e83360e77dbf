#pragma once
// Emits particles into a ParticleRenderer at Poisson-distributed times, scattered on a sphere
// around the given point, with a random velocity added. Draws from the engine's global random
// source, so it runs on the main thread.
#include "engine/core/Color.h"
#include "engine/core/Vector3.h"
#include "engine/scene/Component.h"

class ParticleRenderer;

class SphereParticleEmitter : public engine::Component {
    ENGINE_COMPONENT(SphereParticleEmitter)

    float emitRadius = 0;   // world units
    float countPerSec = 0;  // mean emissions per second
    engine::Color color{1, 1, 1, 1};
    float particleRadius = 0;     // world units
    float velocityRandomize = 0;  // world units per second

    void Fields(engine::FieldVisitor& v) override;

    void ManualStart();
    void ManualUpdate(float deltaTime, ParticleRenderer* renderer, engine::Vector3 position,
                      engine::Vector3 velocity);

    // Clamped to 0..1, times 255, nearest integer with halves to even.
    static engine::Color32 ToColor32(engine::Color c);
    float Timer() const { return timer; }

private:
    void Emit(ParticleRenderer* particleRenderer, engine::Vector3 position, engine::Vector3 velocity);
    float NextInterval() const;

    float timer = 0;
};
