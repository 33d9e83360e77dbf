#pragma once
// Node layers (0..31) and the masks that queries filter by.
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace engine::Layers {

inline constexpr int kCount = 32;
inline constexpr int kDefault = 0;
inline constexpr int kTransparentFX = 1;
inline constexpr int kIgnoreRaycast = 2;
inline constexpr int kWater = 4;
inline constexpr int kUI = 5;

inline constexpr uint32_t kAll = 0xFFFFFFFFu;
// What a query sees unless told otherwise: everything but "Ignore Raycast".
inline constexpr uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycast);

inline constexpr uint32_t Mask(int layer) {
    return layer >= 0 && layer < kCount ? 1u << layer : 0u;
}

// The built-in layer names ("Default", "TransparentFX", "Ignore Raycast", "Water", "UI");
// -1 for a name that is not one of them.
int NameToLayer(std::string_view name);
// "" for a layer without a built-in name.
const char* LayerToName(int layer);
// Mask of the named layers; unknown names add nothing.
uint32_t GetMask(std::initializer_list<std::string_view> names);

}  // namespace engine::Layers
