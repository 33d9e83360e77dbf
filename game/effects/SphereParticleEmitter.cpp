/*
 * Turns a mean rate into random emission times with a single countdown: ManualStart draws the
 * first gap, then each ManualUpdate takes off the elapsed time and emits once per gap that has run
 * out. ManualStart has to come first, since timer begins at 0 and an unstarted emitter would fire
 * on its first update.
 */
#include "game/effects/SphereParticleEmitter.h"

#include <cmath>
#include <limits>

#include "engine/core/Random.h"
#include "game/effects/ParticleRenderer.h"
#include "kit/math/MathUtility.h"

void SphereParticleEmitter::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    Visit(v, "emitRadius", emitRadius);
    Visit(v, "countPerSec", countPerSec);
    Visit(v, "color", color);
    Visit(v, "particleRadius", particleRadius);
    Visit(v, "velocityRandomize", velocityRandomize);
}

float SphereParticleEmitter::NextInterval() const {
    // A rate of 0 or less (or NaN) never emits instead of emitting without end.
    if (!(countPerSec > 0)) return std::numeric_limits<float>::infinity();
    // The global source includes 1; ln(0) would stop the emitter for good.
    const float u = std::min(engine::Random::Value(), std::nextafter(1.0f, 0.0f));
    // Inverse of the exponential distribution: u = 0.5 at 10 per second gives 0.693 / 10, about
    // 0.07 s.
    return -std::log(1 - u) / countPerSec;
}

void SphereParticleEmitter::ManualStart() {
    timer = NextInterval();
}

void SphereParticleEmitter::ManualUpdate(float deltaTime, ParticleRenderer* renderer,
                                         engine::Vector3 position, engine::Vector3 velocity) {
    timer -= deltaTime;
    while (timer <= 0) {
        Emit(renderer, position, velocity);
        // Adding keeps the overshoot, so a long frame catches up with several emissions; an
        // infinite gap ends the loop.
        timer += NextInterval();
    }
}

void SphereParticleEmitter::Emit(ParticleRenderer* particleRenderer, engine::Vector3 position,
                                 engine::Vector3 velocity) {
    // Drawn before the renderer check, so a missing renderer uses up the same random numbers.
    const engine::Vector3 u1 = Orvell::MathUtility::SphereSurfaceDistribution();
    const engine::Vector3 u2 = Orvell::MathUtility::SphereSurfaceDistribution();
    if (!particleRenderer) return;
    particleRenderer->Emit(position + emitRadius * u1, velocity + velocityRandomize * u2, ToColor32(color),
                           particleRadius);
}

engine::Color32 SphereParticleEmitter::ToColor32(engine::Color c) {
    // NaN fails v > 0 and becomes 0; 0.5 gives 127.5, which rounds to 128.
    auto q = [](float v) -> uint8_t {
        // nearbyint rounds halves to the even neighbour in the default rounding mode.
        const float clamped = v > 0 ? (v < 1 ? v : 1.0f) : 0.0f;
        return static_cast<uint8_t>(std::nearbyint(clamped * 255.0f));
    };
    return {q(c.r), q(c.g), q(c.b), q(c.a)};
}
