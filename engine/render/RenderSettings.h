#pragma once
// A scene's look: ambient light, the sky gradient behind everything, fog. A scene carries them on a
// RenderEnvironment component; the renderer uses the active scene's (SceneManager::SetActiveScene),
// else the one of the latest scene that has one, else its own defaults.
#include "engine/core/Color.h"
#include "engine/core/Fields.h"
#include "engine/core/Vector3.h"
#include "engine/render/RenderComponent.h"

namespace engine {

struct RenderSettings {
    Color ambientLight{0.42f, 0.45f, 0.52f, 1};
    Color skyTopColor{0.24f, 0.46f, 0.82f, 1};
    Color skyHorizonColor{0.72f, 0.83f, 0.95f, 1};
    Color skyGroundColor{0.46f, 0.44f, 0.42f, 1};
    bool fog = true;
    Color fogColor{0.72f, 0.83f, 0.95f, 1};
    float fogStartDistance = 40;
    float fogEndDistance = 400;

    void Fields(FieldVisitor& v) {
        Visit(v, "ambientLight", ambientLight);
        Visit(v, "skyTopColor", skyTopColor);
        Visit(v, "skyHorizonColor", skyHorizonColor);
        Visit(v, "skyGroundColor", skyGroundColor);
        Visit(v, "fog", fog);
        Visit(v, "fogColor", fogColor);
        Visit(v, "fogStartDistance", fogStartDistance);
        Visit(v, "fogEndDistance", fogEndDistance);
    }

    // The sky seen along a world direction; the sky pass draws exactly this.
    Color SkyColor(Vector3 direction) const;
};

class RenderEnvironment final : public RenderComponent {
    ENGINE_COMPONENT(RenderEnvironment)
public:
    RenderEnvironment() : RenderComponent(RenderKind::Environment) {}
    RenderSettings settings;

    void Fields(FieldVisitor& v) override {
        Component::Fields(v);
        Visit(v, "settings", settings);
    }
};

}  // namespace engine
