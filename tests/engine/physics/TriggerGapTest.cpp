// A sphere trigger's gap to a primitive is measured in closed form; it must be the distance Bullet's
// search finds between the sphere's centre and the shape's core, whatever the shape's pose.
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/physics/detail/ShapeGeometry.h"

namespace {

using engine::detail::PointCoreDistance;

// Bullet's distance between a point and the shape's core; zero when the point is inside it.
btScalar SearchedDistance(const btConvexShape& shape, const btTransform& world, const btVector3& p) {
    btSphereShape point(0);
    btGjkEpaSolver2::sResults r;
    const btTransform at(btQuaternion::getIdentity(), p);
    if (!btGjkEpaSolver2::Distance(&point, at, &shape, world, btVector3(1, 0, 0), r)) return 0;
    return r.distance;
}

struct Case {
    std::string name;
    std::shared_ptr<btConvexShape> shape;
};

TEST(TriggerGap, ASphereCentreAgainstEachPrimitiveMatchesBulletsSearch) {
    auto box = std::make_shared<btBoxShape>(btVector3(0.3f, 0.5f, 0.2f));
    box->setMargin(0.04f);
    const std::vector<Case> shapes = {
        {"sphere", std::make_shared<btSphereShape>(0.4f)},
        {"capsule Y", std::make_shared<btCapsuleShape>(0.15f, 0.6f)},
        {"capsule X", std::make_shared<btCapsuleShapeX>(0.1f, 0.8f)},
        {"capsule Z", std::make_shared<btCapsuleShapeZ>(0.2f, 0.3f)},
        {"box", box},
    };
    // Turned and moved, so a shape measured in the wrong frame or along the wrong axis shows.
    const btTransform world(btQuaternion(btVector3(1, 2, 0.5f).normalized(), 0.7f), btVector3(1, -2, 3));
    // Points around the shape: off faces, ends, edges and corners, near and far, and inside.
    const std::vector<btVector3> offsets = {
        {0.9f, 0, 0}, {0, 1.1f, 0},      {0, 0, -0.7f},         {0.5f, 0.8f, 0.1f}, {-0.45f, -0.7f, 0.4f},
        {2, 3, -1},   {0.01f, 0.02f, 0}, {0.25f, -0.1f, 0.05f}, {0, 0.55f, 0.25f},
    };
    for (const Case& c : shapes)
        for (const btVector3& offset : offsets) {
            const btVector3 p = world(offset);
            const btScalar expected = SearchedDistance(*c.shape, world, p);
            EXPECT_NEAR(PointCoreDistance(*c.shape, world, p), expected, 1e-4f)
                << c.name << " at local (" << offset.x() << ", " << offset.y() << ", " << offset.z() << ")";
        }
}

TEST(TriggerGap, OtherShapesAreLeftToTheSearch) {
    btCylinderShape cylinder(btVector3(0.3f, 0.5f, 0.3f));
    EXPECT_LT(PointCoreDistance(cylinder, btTransform::getIdentity(), btVector3(2, 0, 0)), 0);
}

}  // namespace
