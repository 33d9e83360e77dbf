#pragma once
// A short, self-contained burst effect (hits, sparks): played at a point, busy for its duration,
// then free for reuse. The renderer draws live bursts as camera-facing sparks.
#include "engine/core/Color.h"
#include "engine/render/RenderComponent.h"

namespace engine {

class ParticleEffect : public RenderComponent {
    ENGINE_COMPONENT(ParticleEffect)
    ParticleEffect() : RenderComponent(RenderKind::ParticleEffect) {}

    float duration = 0.5f;  // seconds a burst stays alive
    int32_t count = 12;     // sparks per burst
    float speed = 3;        // world units per second at the start
    float size = 0.08f;     // spark size in world units
    Color startColor{1, 0.8f, 0.3f, 1};
    Color endColor{1, 0.2f, 0.0f, 0};

    void Fields(FieldVisitor& v) override;

    // Starts a burst now (scaled time); restarts one that is still running.
    void Play();
    void Stop() { playing_ = false; }
    bool IsPlaying() const;
    // 0 at Play, 1 at the end of the burst; meaningful while playing.
    float Progress() const;
    // Seed of the current burst, so its sparks scatter the same way every frame.
    uint32_t Seed() const { return seed_; }

private:
    double startTime_ = 0;
    bool playing_ = false;
    uint32_t seed_ = 0;
};

void RegisterParticleEffect(class ComponentRegistry& registry);

}  // namespace engine
