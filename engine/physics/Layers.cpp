/*
 * Translates between built-in layer names and numbers by searching one small table, and combines
 * named layers into a bit mask.
 */
#include "engine/physics/Layers.h"

namespace engine::Layers {

namespace {
struct Named {
    int layer;
    const char* name;
};
constexpr Named kNames[] = {
    {kDefault, "Default"},
    {kTransparentFX, "TransparentFX"},
    {kIgnoreRaycast, "Ignore Raycast"},
    {kWater, "Water"},
    {kUI, "UI"},
};
}  // namespace

int NameToLayer(std::string_view name) {
    for (const Named& n : kNames)
        if (name == n.name) return n.layer;
    return -1;
}

const char* LayerToName(int layer) {
    for (const Named& n : kNames)
        if (n.layer == layer) return n.name;
    return "";
}

uint32_t GetMask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    // An unknown name gives -1, which Mask turns into 0. "Default" and "Water" give 1 | 16 = 17.
    for (std::string_view n : names) mask |= Mask(NameToLayer(n));
    return mask;
}

}  // namespace engine::Layers
