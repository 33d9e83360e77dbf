/*
 * Turns colliders into ShapeKey values, builds or reuses Bullet shapes from those keys, and
 * derives a body's centre of mass and principal inertia from them. ComputeShapeKey comes first: it
 * folds the node scale into the sizes and places the collider in the body's frame, so the later
 * steps read the key and never the scene. CreateShape and ReuseShape use just the kind and sizes,
 * while ComputeMassLayout also needs the pose. No state is kept between calls.
 */
#include "engine/physics/detail/Shapes.h"

#include <cmath>

#include "engine/core/Mathf.h"
#include "engine/core/Matrix4x4.h"
#include "engine/physics/detail/BulletMath.h"
#include "engine/scene/Node.h"

namespace engine::detail {

namespace {

// Mirrored nodes have negative scale; sizes take its magnitude, while positions keep the sign.
Vector3 Abs(Vector3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

// Serves as the weight of a part in ComputeMassLayout: density is uniform, so just the ratios
// between volumes matter.
float Volume(const ShapeKey& k) {
    constexpr float pi = Mathf::PI;
    switch (k.shape) {
        case ColliderShape::Sphere:
            return 4.0f / 3.0f * pi * k.radius * k.radius * k.radius;
        case ColliderShape::Capsule:
            return pi * k.radius * k.radius * (2 * k.halfSegment) +
                   4.0f / 3.0f * pi * k.radius * k.radius * k.radius;
        // Half extents double along three axes, hence the 8: 0.5, 1 and 2 give a volume of 8.
        case ColliderShape::Box:
            return 8 * k.halfExtents.x * k.halfExtents.y * k.halfExtents.z;
    }
    return 0;
}

// Principal inertia per unit mass, in the shape's own frame.
btVector3 UnitInertia(const ShapeKey& k) {
    switch (k.shape) {
        case ColliderShape::Sphere: {
            float i = 0.4f * k.radius * k.radius;
            return {i, i, i};
        }
        case ColliderShape::Capsule: {
            // Cylinder plus the two caps (one sphere), each by its share of the volume.
            float r = k.radius, h = 2 * k.halfSegment;
            // With r = 1 and h = 2 the cylinder has volume 2π and the caps 4π/3, so mc is 0.6 and
            // ms 0.4. Then along is 0.6 * 0.5 + 0.4 * 0.4 = 0.46 and across is 0.35 + 0.86 = 1.21.
            float vc = Mathf::PI * r * r * h, vs = 4.0f / 3.0f * Mathf::PI * r * r * r;
            float mc = vc / (vc + vs), ms = vs / (vc + vs);
            float along = mc * r * r * 0.5f + ms * 0.4f * r * r;
            // The h terms of the caps move each hemisphere from the capsule's middle out to its
            // end of the segment.
            float across =
                mc * (r * r * 0.25f + h * h / 12.0f) + ms * (0.4f * r * r + h * h * 0.25f + 0.375f * h * r);
            btVector3 out(across, across, across);
            // Starts with the crosswise value on all three axes, then replaces the one the capsule
            // points along.
            out[k.axis] = along;
            return out;
        }
        case ColliderShape::Box: {
            Vector3 f = k.halfExtents * 2.0f;
            return {(f.y * f.y + f.z * f.z) / 12.0f, (f.x * f.x + f.z * f.z) / 12.0f,
                    (f.x * f.x + f.y * f.y) / 12.0f};
        }
    }
    return {1, 1, 1};
}

}  // namespace

// Leaves `out` untouched when it returns false. Otherwise it fills the pose in one of three ways:
// world pose without a body, scaled centre on the body's own node, or a walk up the parents for a
// collider on a descendant.
bool ComputeShapeKey(const Collider& collider, const Node& node, const Node* bodyNode, ShapeKey& out) {
    Vector3 lossy = node.LossyScale();
    ColliderGeometry g;
    collider.ScaledShape(Abs(lossy), g);
    if (!g.HasPositiveSize()) return false;
    out.shape = g.shape;
    out.trigger = collider.isTrigger;
    out.layer = node.layer;
    // Fields the shape does not use get fixed values, so a key never carries leftovers from the
    // geometry or from what `out` held before.
    out.radius = g.shape == ColliderShape::Box ? 0 : g.radius;
    out.halfSegment = g.shape == ColliderShape::Capsule ? g.halfSegment : 0;
    out.axis = g.shape == ColliderShape::Capsule ? g.axis : 1;
    out.halfExtents = g.shape == ColliderShape::Box ? g.halfExtents : Vector3();
    if (!bodyNode) {
        out.position = node.TransformPoint(collider.center);
        out.rotation = node.Rotation();
    } else if (&node == bodyNode) {
        // Bullet's body transform carries no scale, so the node's scale must already be in the
        // offset. The rotation is the body's own, hence identity here.
        out.position = Vector3::Scale(collider.center, lossy);
        out.rotation = Quaternion::Identity();
    } else {
        // Walk up to the body's node: the collider's place in the body node's unscaled frame.
        Matrix4x4 chain;
        Quaternion rot = Quaternion::Identity();
        // Each parent multiplies from the left, so the centre passes through the collider's node
        // first. The body's node is left out, since its pose belongs to the rigid body; bodyNode
        // has to be an ancestor, or the walk runs on to the root.
        for (const Node* n = &node; n && n != bodyNode; n = n->Parent()) {
            chain = Matrix4x4::TRS(n->LocalPosition(), n->LocalRotation(), n->LocalScale()) * chain;
            rot = n->LocalRotation() * rot;
        }
        // The body's scale comes in last. With a body scale of 2, a child at x = 1 with scale 3
        // and a centre at x = 0.5, the chain gives 1 + 1.5 = 2.5 and the offset is 5.
        out.position = Vector3::Scale(bodyNode->LossyScale(), chain.MultiplyPoint3x4(collider.center));
        out.rotation = rot.Normalized();
    }
    return true;
}

std::unique_ptr<btCollisionShape> CreateShape(const ShapeKey& k) {
    switch (k.shape) {
        case ColliderShape::Sphere:
            return std::make_unique<btSphereShape>(k.radius);
        case ColliderShape::Capsule: {
            // Bullet takes a capsule's height as the distance between the cap centres, without the
            // caps. Its plain capsule lies along y, which is axis 1.
            float h = 2 * k.halfSegment;
            if (k.axis == 0) return std::make_unique<btCapsuleShapeX>(k.radius, h);
            if (k.axis == 2) return std::make_unique<btCapsuleShapeZ>(k.radius, h);
            return std::make_unique<btCapsuleShape>(k.radius, h);
        }
        case ColliderShape::Box: {
            auto box = std::make_unique<btBoxShape>(ToBt(k.halfExtents));
            // The margin sits inside the box; keep it small against thin boxes.
            float smallest = std::fmin(k.halfExtents.x, std::fmin(k.halfExtents.y, k.halfExtents.z));
            // A half extent of 0.02 gives a margin of 0.01; from 0.08 up it stays at 0.04.
            box->setMargin(std::fmin(0.04f, smallest * 0.5f));
            return box;
        }
    }
    return nullptr;
}

// The cast is unchecked, so `built` must describe what `shape` really is. A true result may have
// changed the sphere's radius, so the caller's record of the built key has to move on to `want`.
// Capsules and boxes need exactly equal sizes, and false means a new shape is needed.
bool ReuseShape(btCollisionShape& shape, const ShapeKey& built, const ShapeKey& want) {
    if (built.shape != want.shape) return false;
    switch (want.shape) {
        case ColliderShape::Sphere:
            if (built.radius != want.radius)
                static_cast<btSphereShape&>(shape).setUnscaledRadius(want.radius);
            return true;
        case ColliderShape::Capsule:
            return built.radius == want.radius && built.halfSegment == want.halfSegment &&
                   built.axis == want.axis;
        case ColliderShape::Box:
            return built.halfExtents == want.halfExtents;
    }
    return false;
}

void ComputeMassLayout(const std::vector<ColliderRec*>& solids, btTransform& principal,
                       btVector3& unitInertia) {
    // Without solids the inertia is still nonzero, so it can be inverted.
    if (solids.empty()) {
        principal.setIdentity();
        unitInertia = btVector3(1, 1, 1);
        return;
    }
    // A lone shape is symmetric about its own axes, so its pose is already the principal frame and
    // no diagonalisation is needed.
    if (solids.size() == 1) {
        const ShapeKey& k = solids[0]->key;
        principal = MakeTransform(k.position, k.rotation);
        unitInertia = UnitInertia(k);
        return;
    }
    float total = 0;
    btVector3 com(0, 0, 0);
    for (const ColliderRec* c : solids) {
        float v = Volume(c->key);
        total += v;
        com += ToBt(c->key.position) * v;
    }
    // Needs a total volume above zero. Cubes of volume 1 at x = 0 and 8 at x = 9 put the centre at
    // x = 8. It must be final before the second loop, which measures offsets from it.
    com /= total;
    // Inertia tensor about the common centre, per unit mass (parallel-axis theorem per part).
    btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (const ColliderRec* c : solids) {
        float share = Volume(c->key) / total;
        btMatrix3x3 rot(ToBt(c->key.rotation.Normalized()));
        btVector3 i = UnitInertia(c->key);
        // Scaling the columns by the inertia and multiplying by the transpose gives R * diag(i) *
        // R^T, the part's inertia turned into the body's axes.
        btMatrix3x3 local = rot.scaled(i) * rot.transpose();
        btVector3 d = ToBt(c->key.position) - com;
        // This is |d|² times identity minus d dᵀ. Two spheres of radius 1 at x = ±2 have 0.4 each
        // about their own centres; the shift adds 4 on y and z, for a result of (0.4, 4.4, 4.4).
        btMatrix3x3 shift(d.dot(d) - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(),  //
                          -d.y() * d.x(), d.dot(d) - d.y() * d.y(), -d.y() * d.z(),  //
                          -d.z() * d.x(), -d.z() * d.y(), d.dot(d) - d.z() * d.z());
        for (int r = 0; r < 3; ++r) tensor[r] += (local[r] + shift[r]) * share;
    }
    float diag = tensor[0][0] + tensor[1][1] + tensor[2][2];
    float off = std::fabs(tensor[0][1]) + std::fabs(tensor[0][2]) + std::fabs(tensor[1][2]);
    btMatrix3x3 axes = btMatrix3x3::getIdentity();
    // Both limits scale with the trace, so the size of the body does not matter. A nearly diagonal
    // tensor keeps identity axes; otherwise diagonalize leaves the principal values on the
    // diagonal and their directions in `axes`.
    if (off > 1e-6f * diag) tensor.diagonalize(axes, 1e-7f * diag, 32);
    unitInertia = btVector3(tensor[0][0], tensor[1][1], tensor[2][2]);
    principal = btTransform(axes, com);
}

}  // namespace engine::detail
