#pragma once
// Built-in meshes, all with positions, normals and uvs; front faces wind clockwise seen from outside.
//   Box      1 x 1 x 1, centred
//   Sphere   radius 0.5
//   Capsule  radius 0.5, height 2 along Y
//   Cylinder radius 0.5, height 2 along Y, flat caps
//   Quad     1 x 1 in the XY plane, facing -Z (towards a camera that looks along +Z)
//   Plane    10 x 10 in the XZ plane, facing +Y, 10 x 10 cells
#include <memory>
#include <optional>
#include <string_view>

#include "engine/render/Mesh.h"

namespace engine {

enum class PrimitiveType { Box, Sphere, Capsule, Cylinder, Quad, Plane };

std::shared_ptr<Mesh> CreatePrimitive(PrimitiveType type);
// One shared, never-changed mesh per type (main thread).
const std::shared_ptr<Mesh>& SharedPrimitive(PrimitiveType type);
// "Box" (or "Cube"), "Sphere", "Capsule", "Cylinder", "Quad", "Plane"; nullopt for anything else.
std::optional<PrimitiveType> PrimitiveFromName(std::string_view name);

// columns x rows cells spanning [-1, 1]^2 in XY (positions, and uvs 0..1 across), cells
// counter-clockwise as seen on screen (draw with culling off). Full-screen passes draw it.
std::shared_ptr<Mesh> CreateScreenGrid(int columns, int rows);

}  // namespace engine
