#pragma once
// Exact distances and sphere sweeps on the three shapes colliders make (sphere, capsule, box), in
// the world. Bullet's general convex sweep runs a depth search whenever its sphere overlaps a shape
// on the way, which made one lock-on cast cost as much as a tenth of a physics step.
#include <btBulletCollisionCommon.h>

namespace engine::detail {

// Calls f(shape, world transform, compound child index or -1) for each shape of the object.
template <class F>
void ForEachLeaf(const btCollisionObject& o, F&& f) {
    const btCollisionShape* s = o.getCollisionShape();
    if (!s->isCompound()) {
        f(*s, o.getWorldTransform(), -1);
        return;
    }
    const auto* compound = static_cast<const btCompoundShape*>(s);
    for (int i = 0; i < compound->getNumChildShapes(); ++i)
        f(*compound->getChildShape(i), o.getWorldTransform() * compound->getChildTransform(i), i);
}

// True for the shapes below can measure.
bool IsPrimitive(const btCollisionShape& shape);

// Distance from p to the shape's surface; zero or less when p is inside.
btScalar PointGap(const btCollisionShape& shape, const btTransform& world, const btVector3& p);

// Distance from p to the shape's core, the shape shrunk by its collision margin (a sphere's centre,
// a capsule's axis, a box's inner box): zero when p is inside it, negative for other shapes. This is
// what Bullet's distance search measures between a sphere's centre and the shape.
btScalar PointCoreDistance(const btCollisionShape& shape, const btTransform& world, const btVector3& p);

// The point of the shape's surface nearest p, for p outside it.
btVector3 NearestSurfacePoint(const btCollisionShape& shape, const btTransform& world, const btVector3& p);

// How far a sphere of the radius, starting at from clear of the shape, travels along the unit
// direction before it touches the shape: within [0, maxDistance], or negative for never.
btScalar SweepSphere(const btCollisionShape& shape, const btTransform& world, const btVector3& from,
                     const btVector3& dir, btScalar radius, btScalar maxDistance);

}  // namespace engine::detail
