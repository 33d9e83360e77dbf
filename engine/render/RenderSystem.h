#pragma once
// A scene's render components by kind, in the order they joined (see RenderComponent). The renderer
// reads these lists each frame; nothing here allocates once the lists have reached their size.
#include <vector>

#include "engine/scene/Scene.h"

namespace engine {

class Camera;
class Light;
class MeshRenderer;
class ParticleEffect;
class RenderComponent;
class RenderEnvironment;

class RenderSystem final : public SceneSystem {
public:
    // The scene's render system, made on first use.
    static RenderSystem& Of(Scene& scene);

    const std::vector<Camera*>& Cameras() const { return cameras_; }
    const std::vector<Light*>& Lights() const { return lights_; }
    const std::vector<MeshRenderer*>& Renderers() const { return renderers_; }
    const std::vector<RenderEnvironment*>& Environments() const { return environments_; }
    const std::vector<ParticleEffect*>& Effects() const { return effects_; }

    // Each component is listed once; adding it again changes nothing.
    void Add(RenderComponent& component);
    void Remove(RenderComponent& component);

private:
    std::vector<Camera*> cameras_;
    std::vector<Light*> lights_;
    std::vector<MeshRenderer*> renderers_;
    std::vector<RenderEnvironment*> environments_;
    std::vector<ParticleEffect*> effects_;
};

}  // namespace engine
