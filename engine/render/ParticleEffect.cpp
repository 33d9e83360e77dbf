/*
 * Times a burst against the scaled clock; no per-spark state is kept, only start time, flag and
 * seed.
 */
#include "engine/render/ParticleEffect.h"

#include "engine/core/Time.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

void ParticleEffect::Fields(FieldVisitor& v) {
    Component::Fields(v);
    Visit(v, "duration", duration);
    Visit(v, "count", count);
    Visit(v, "speed", speed);
    Visit(v, "size", size);
    Visit(v, "startColor", startColor);
    Visit(v, "endColor", endColor);
}

void ParticleEffect::Play() {
    startTime_ = Time::time();
    playing_ = true;
    // Unsigned wrap-around is intended: each Play moves to another seed, the first being
    // 1013904223.
    seed_ = seed_ * 1664525u + 1013904223u;
}

bool ParticleEffect::IsPlaying() const {
    // The flag stays set after the burst expires; elapsed time ends it.
    return playing_ && Time::time() - startTime_ < duration;
}

float ParticleEffect::Progress() const {
    if (!playing_ || duration <= 0) return 1;
    float p = static_cast<float>((Time::time() - startTime_) / duration);
    return p < 0 ? 0 : (p > 1 ? 1 : p);
}

void RegisterParticleEffect(ComponentRegistry& registry) {
    registry.Register<ParticleEffect>();
}

}  // namespace engine
