/*
 * Turns a collider's settings and its node's placement into a ColliderGeometry, a world-space
 * shape that answers nearest-point, containment and bounds questions. GetWorldGeometry ties this
 * together: it checks the raw settings, lets the concrete class fill in its scaled sizes through
 * ScaledShape, adds centre and rotation, and checks the result again. The public bounds and
 * ClosestPoint build a fresh geometry on each call, so they follow the node without a cache. Awake
 * hands the collider to its scene's PhysicsWorld, and OnDestroy or the destructor takes it out.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Node.h"

namespace engine {

namespace {

Vector3 Abs(Vector3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}
// NaN and infinity fail as well as zero and negative values.
bool Positive(float v) {
    return std::isfinite(v) && v > 0;
}

// Capsule segment end points in the world.
void Segment(const ColliderGeometry& g, Vector3& a, Vector3& b) {
    Vector3 local;
    local[g.axis] = g.halfSegment;
    Vector3 d = g.rotation * local;
    a = g.center - d;
    b = g.center + d;
}

Vector3 NearestOnSegment(Vector3 a, Vector3 b, Vector3 p) {
    Vector3 ab = b - a;
    float len2 = ab.SqrMagnitude();
    // Both ends coincide when halfSegment is 0; the capsule is then a sphere, and dividing by len2
    // must be avoided.
    if (len2 <= 0) return a;
    // Position along the segment, 0 at a and 1 at b. With a at x = 0, b at 2 and p at 3 it is 6 /
    // 4 = 1.5, clamped to 1, which gives b.
    float t = std::clamp(Vector3::Dot(p - a, ab) / len2, 0.0f, 1.0f);
    return a + ab * t;
}

}  // namespace

// ---------------- ColliderGeometry ----------------

Vector3 ColliderGeometry::ClosestPoint(Vector3 p) const {
    switch (shape) {
        case ColliderShape::Sphere: {
            Vector3 d = p - center;
            float m = d.Magnitude();
            // The inside test also covers p at the centre, where m is 0 and the division would
            // fail. Outside, with radius 2 and distance 5, the offset is scaled by 0.4.
            return m <= radius ? p : center + d * (radius / m);
        }
        case ColliderShape::Capsule: {
            Vector3 a, b;
            Segment(*this, a, b);
            Vector3 c = NearestOnSegment(a, b, p);
            Vector3 d = p - c;
            float m = d.Magnitude();
            return m <= radius ? p : c + d * (radius / m);
        }
        case ColliderShape::Box: {
            // In the box's own frame the faces line up with the axes, so clamping each coordinate
            // separately gives the nearest point.
            Vector3 local = Quaternion::Inverse(rotation) * (p - center);
            Vector3 clamped{std::clamp(local.x, -halfExtents.x, halfExtents.x),
                            std::clamp(local.y, -halfExtents.y, halfExtents.y),
                            std::clamp(local.z, -halfExtents.z, halfExtents.z)};
            // Returns p itself rather than rotating it back, which would add rounding error.
            if (clamped == local) return p;
            return center + rotation * clamped;
        }
    }
    return p;
}

bool ColliderGeometry::HasPositiveSize() const {
    if (shape == ColliderShape::Box)
        return Positive(halfExtents.x) && Positive(halfExtents.y) && Positive(halfExtents.z);
    // halfSegment may be 0, unlike the radius: that capsule is a plain sphere.
    return Positive(radius) && std::isfinite(halfSegment);
}

// Strict comparisons: a point exactly on the surface is not contained, although ClosestPoint
// returns it unchanged.
bool ColliderGeometry::Contains(Vector3 p) const {
    switch (shape) {
        case ColliderShape::Sphere:
            return (p - center).SqrMagnitude() < radius * radius;
        case ColliderShape::Capsule: {
            Vector3 a, b;
            Segment(*this, a, b);
            return (p - NearestOnSegment(a, b, p)).SqrMagnitude() < radius * radius;
        }
        case ColliderShape::Box: {
            Vector3 l = Quaternion::Inverse(rotation) * (p - center);
            return std::fabs(l.x) < halfExtents.x && std::fabs(l.y) < halfExtents.y &&
                   std::fabs(l.z) < halfExtents.z;
        }
    }
    return false;
}

Bounds ColliderGeometry::WorldBounds() const {
    Vector3 ext;
    switch (shape) {
        case ColliderShape::Sphere:
            ext = {radius, radius, radius};
            break;
        case ColliderShape::Capsule: {
            Vector3 a, b;
            Segment(*this, a, b);
            // The ends mirror each other about the centre, so one is enough. Lying along x with
            // halfSegment 0.5 and radius 0.5, the extent is (1, 0.5, 0.5).
            ext = Abs(b - center) + Vector3(radius, radius, radius);
            break;
        }
        case ColliderShape::Box: {
            // Extent of the rotated box along each world axis.
            Vector3 ax = rotation * Vector3(halfExtents.x, 0, 0);
            Vector3 ay = rotation * Vector3(0, halfExtents.y, 0);
            Vector3 az = rotation * Vector3(0, 0, halfExtents.z);
            // A box with half extents of 1 turned 45 degrees about z reaches 0.707 + 0.707 = 1.414
            // along x and y, and 1 along z.
            ext = Abs(ax) + Abs(ay) + Abs(az);
            break;
        }
    }
    return Bounds(center, ext * 2.0f);
}

// ---------------- Collider ----------------

Collider::~Collider() {
    // After OnDestroy world_ is already null and nothing happens; this covers a collider deleted
    // without that call.
    if (world_.value) world_.value->Unregister(*this);
}

void Collider::Fields(FieldVisitor& v) {
    Component::Fields(v);
    Visit(v, "isTrigger", isTrigger);
    Visit(v, "center", center);
}

void Collider::Awake() {
    if (PhysicsWorld* w = PhysicsWorld::Of(node())) {
        w->Register(*this);
        return;
    }
    Log::Warning(std::string(TypeName()) + " '" + node().PathFrom(nullptr) +
                 "': its scene has no PhysicsWorld");
}

void Collider::OnDestroy() {
    if (world_.value) world_.value->Unregister(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    return GetNode() ? GetNode()->GetComponentInParent<Rigidbody>() : nullptr;
}

bool Collider::GetWorldGeometry(ColliderGeometry& out) const {
    if (!GetNode() || !HasValidSize()) return false;
    const Node& n = *GetNode();
    // The absolute scale lets a mirrored node, with negative scale, still give positive sizes.
    ScaledShape(Abs(n.LossyScale()), out);
    out.center = n.TransformPoint(center);
    out.rotation = n.Rotation();
    // Valid settings can still collapse under the node's scale, for example a box with a y scale
    // of 0. In that case out has been filled in although the result is false.
    return out.HasPositiveSize();
}

Bounds Collider::bounds() const {
    ColliderGeometry g;
    // Without a usable shape the result is a zero-size box at the collider's centre.
    if (!GetWorldGeometry(g))
        return Bounds(GetNode() ? GetNode()->TransformPoint(center) : center, Vector3());
    return g.WorldBounds();
}

Vector3 Collider::ClosestPoint(Vector3 p) const {
    ColliderGeometry g;
    if (!GetWorldGeometry(g)) return p;
    return g.ClosestPoint(p);
}

// ---------------- shapes ----------------

void SphereCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    Visit(v, "radius", radius);
}

bool SphereCollider::HasValidSize() const {
    return Positive(radius);
}

void SphereCollider::ScaledShape(Vector3 s, ColliderGeometry& out) const {
    out.shape = ColliderShape::Sphere;
    // A sphere cannot stretch, so the largest scale wins: radius 0.5 under scale (1, 3, 2) becomes
    // 1.5.
    out.radius = radius * std::max({s.x, s.y, s.z});
}

void CapsuleCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    Visit(v, "radius", radius);
    Visit(v, "height", height);
    Visit(v, "direction", direction);
}

bool CapsuleCollider::HasValidSize() const {
    // ScaledShape indexes the scale vector with direction, so it must be 0 to 2. A height of 0 is
    // accepted because the segment length is clamped there.
    return Positive(radius) && std::isfinite(height) && height >= 0 && direction >= 0 && direction <= 2;
}

void CapsuleCollider::ScaledShape(Vector3 s, ColliderGeometry& out) const {
    out.shape = ColliderShape::Capsule;
    out.axis = direction;
    float along = s[direction];
    // The modulo picks the two axes other than direction: 1 gives 2 and 0.
    float across = std::max(s[(direction + 1) % 3], s[(direction + 2) % 3]);
    out.radius = radius * across;
    // Height includes the caps, so one radius comes off each half: height 2 and radius 0.5 leave
    // 0.5. If the radius scales up to 1.5, 1 - 1.5 is clamped to 0 and a sphere remains.
    out.halfSegment = std::max(0.0f, height * along * 0.5f - out.radius);
}

void BoxCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    Visit(v, "size", size);
}

bool BoxCollider::HasValidSize() const {
    return Positive(size.x) && Positive(size.y) && Positive(size.z);
}

void BoxCollider::ScaledShape(Vector3 s, ColliderGeometry& out) const {
    out.shape = ColliderShape::Box;
    out.halfExtents = Vector3::Scale(size, s) * 0.5f;
}

}  // namespace engine
