#pragma once
// The directional light: it shines along its node's forward (+Z) direction. The renderer uses the
// first enabled one of the active scene, else the first of all (scene order, then the order the
// lights woke in), and gives it a shadow map when `shadows` is not None.
#include "engine/core/Color.h"
#include "engine/core/Fields.h"
#include "engine/render/RenderComponent.h"

namespace engine {

enum class LightType { Directional };
enum class LightShadows { None, Hard, Soft };
inline EnumNames FieldEnumNames(LightShadows) {
    static constexpr EnumName kNames[] = {
        {LightShadows::None, "None"}, {LightShadows::Hard, "Hard"}, {LightShadows::Soft, "Soft"}};
    return kNames;
}

class Light final : public RenderComponent {
    ENGINE_COMPONENT(Light)
public:
    Light() : RenderComponent(RenderKind::Light) {}
    LightType type = LightType::Directional;
    Color color{1, 0.96f, 0.88f, 1};
    float intensity = 1;
    LightShadows shadows = LightShadows::Soft;
    float shadowStrength = 0.85f;   // 1: shadowed areas get ambient light only
    float shadowBias = 0.05f;       // receivers compare this much closer to the light, world units
    float shadowNormalBias = 1.0f;  // receiver offset along its normal, in shadow texels

    void Fields(FieldVisitor& v) override {
        Component::Fields(v);
        // No "type" field: only directional lights exist, and the name is the template's component key.
        Visit(v, "color", color);
        Visit(v, "intensity", intensity);
        Visit(v, "shadows", shadows);
        Visit(v, "shadowStrength", shadowStrength);
        Visit(v, "shadowBias", shadowBias);
        Visit(v, "shadowNormalBias", shadowNormalBias);
    }
};

}  // namespace engine
