#pragma once
// Base of the components the renderer draws or reads (cameras, lights, mesh renderers, scene looks,
// particle effects): each joins its scene's RenderSystem when it wakes and leaves it when its node
// changes scene or when it dies, so that a frame never walks the scene to find them. Disabled ones
// and those on inactive nodes stay registered; the renderer skips them.
#include "engine/scene/Component.h"

namespace engine {

class RenderSystem;

enum class RenderKind { Camera, Light, MeshRenderer, Environment, ParticleEffect };

class RenderComponent : public Component {
public:
    explicit RenderComponent(RenderKind kind) : kind_(kind) {}
    ~RenderComponent() override { Leave(); }

    RenderKind Kind() const { return kind_; }
    // Active in the hierarchy, enabled and not being destroyed.
    bool IsDrawn() const;

    // Subclasses that override these call them first.
    void Awake() override { Join(); }
    void OnDestroy() override { Leave(); }
    void OnSceneChanged(Scene* previous) override;

private:
    void Join();
    void Leave();

    RenderKind kind_;
    RuntimeOnly<RenderSystem*> system_;  // the one this component is listed in
};

}  // namespace engine
