#pragma once
// A fingerprint of where every active rigid body of a scene stands: the bit patterns of each body's
// world position and rotation, in scene order. Two runs that agree on it played the same physics;
// recorded values of it catch a change that moves the simulation.
#include <cstdint>

namespace engine {

class Scene;

// FNV-1a over the bodies' poses; bodyCount (when given) receives how many bodies were hashed.
uint64_t HashBodyPoses(const Scene& scene, int* bodyCount = nullptr);

}  // namespace engine
