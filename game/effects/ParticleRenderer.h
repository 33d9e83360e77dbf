#pragma once
// The game's own particle system for bullet trails. Particles come with the effects work; the
// level flow only starts, shows, hides, clears and steps it.
#include "engine/scene/Component.h"

namespace Orvell {
class SimpleThreadPool;
}

class ParticleRenderer : public engine::Component {
    ENGINE_COMPONENT(ParticleRenderer)

    struct Settings {
        int32_t capacity = 4096;
        void Fields(engine::FieldVisitor& v) { Visit(v, "capacity", capacity); }
    };

    void ManualStart(const Settings& settings) { settings_ = settings; }
    void ManualUpdate(float /*deltaTime*/, Orvell::SimpleThreadPool* /*pool*/) {}
    void Clear() {}
    void Show() { shown_ = true; }
    void Hide() { shown_ = false; }
    bool Shown() const { return shown_; }

private:
    Settings settings_;
    bool shown_ = true;
};
