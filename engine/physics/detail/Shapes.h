#pragma once
// Bullet shapes and mass distribution built from collider records.
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "engine/physics/detail/Records.h"

namespace engine {
class Node;
}

namespace engine::detail {

// The collider's scaled shape and its pose relative to bodyNode's rigid frame (or the world when
// bodyNode is null). False when the scaled size is not positive.
bool ComputeShapeKey(const Collider& collider, const Node& node, const Node* bodyNode, ShapeKey& out);

std::unique_ptr<btCollisionShape> CreateShape(const ShapeKey& key);

// Whether a shape built for `built` serves for `want` (a sphere is resized to it).
bool ReuseShape(btCollisionShape& shape, const ShapeKey& built, const ShapeKey& want);

// Centre of mass and principal axes of uniformly dense solids (relative to the body node's rigid
// frame), and the principal inertia per unit mass.
void ComputeMassLayout(const std::vector<ColliderRec*>& solids, btTransform& principal,
                       btVector3& unitInertia);

}  // namespace engine::detail
