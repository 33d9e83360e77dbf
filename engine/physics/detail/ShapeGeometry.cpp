#include "engine/physics/detail/ShapeGeometry.h"

#include <algorithm>
#include <cmath>

namespace engine::detail {

namespace {

// Hits are zero or more, so any negative distance reads as never.
constexpr double kNever = -1;

// The earlier of two entry distances, either of which may be never.
double Earlier(double a, double b) {
    if (a < 0) return b;
    if (b < 0) return a;
    return std::min(a, b);
}

struct Segment {
    btVector3 a, b;
};

// A capsule's axis in its local frame.
Segment CapsuleAxis(const btCapsuleShape& c) {
    btVector3 half(0, 0, 0);
    // Half the straight part only; the round caps reach one radius further.
    half[c.getUpAxis()] = c.getHalfHeight();
    return {-half, half};
}

btVector3 NearestOnSegment(const Segment& s, const btVector3& p) {
    const btVector3 ab = s.b - s.a;
    const btScalar len2 = ab.length2();
    // A segment of no length would divide by zero below.
    if (len2 <= 0) return s.a;
    const btScalar t = std::clamp((p - s.a).dot(ab) / len2, btScalar(0), btScalar(1));
    return s.a + ab * t;
}

// Ray from o along unit d against a ball; o is outside it.
double RayBall(const btVector3& o, const btVector3& d, const btVector3& centre, double r) {
    const btVector3 m = o - centre;
    // With d of unit length, the hit solves t*t + 2*b*t + c = 0. From 5 away towards a ball of
    // radius 1, b = -5, c = 24 and disc = 1, so t = 4.
    const double b = m.dot(d);
    const double c = static_cast<double>(m.length2()) - r * r;
    // Outside the ball and moving away from its centre.
    if (c > 0 && b > 0) return kNever;
    const double disc = b * b - c;
    if (disc < 0) return kNever;
    // The smaller root is the entry; a start that rounding put slightly inside counts as a hit at
    // 0.
    return std::max(0.0, -b - std::sqrt(disc));
}

// Ray against the round side of a capsule, between its end caps.
double RayCylinderSide(const btVector3& o, const btVector3& d, const Segment& s, double r) {
    const btVector3 ba = s.b - s.a, oa = o - s.a;
    const double baba = ba.length2();
    if (baba <= 0) return kNever;
    const double bard = ba.dot(d), baoa = ba.dot(oa), rdoa = d.dot(oa);
    // The quadratic is scaled by baba, which avoids normalizing the axis; a is baba times the
    // squared sine of the angle between ray and axis.
    const double a = baba - bard * bard;
    if (a <= 1e-9 * baba) return kNever;  // along the axis: only the caps can be met
    const double b = baba * rdoa - baoa * bard;
    const double c = baba * static_cast<double>(oa.length2()) - baoa * baoa - r * r * baba;
    const double h = b * b - a * c;
    if (h < 0) return kNever;
    const double t = (-b - std::sqrt(h)) / a;
    if (t < 0) return kNever;
    // Position along the axis, also scaled by baba: 0 is end a and baba is end b. A hit beyond
    // either end belongs to the caps.
    const double y = baoa + t * bard;
    return y >= 0 && y <= baba ? t : kNever;
}

double RayCapsule(const btVector3& o, const btVector3& d, const Segment& s, double r) {
    // Whole balls can stand for the caps, because their inner halves lie within the capsule and a
    // ray from outside never meets them first.
    return Earlier(RayCylinderSide(o, d, s, r), Earlier(RayBall(o, d, s.a, r), RayBall(o, d, s.b, r)));
}

// Ray against a box centred at the origin; o is outside it.
double RayBox(const btVector3& o, const btVector3& d, const btVector3& half) {
    // Starting near at 0 rejects a box behind the ray, whose far ends up negative.
    double near = 0, far = 1e30;
    for (int i = 0; i < 3; ++i) {
        // Parallel to this pair of faces, the ray is between them for its whole length or not at
        // all; dividing by d[i] would be meaningless.
        if (std::fabs(d[i]) < 1e-12) {
            if (std::fabs(o[i]) > half[i]) return kNever;
            continue;
        }
        // For half 1, o = 5 and d = -1 these are 6 and 4; swapped, the ray is between the faces
        // from 4 to 6.
        double t1 = (-half[i] - o[i]) / d[i], t2 = (half[i] - o[i]) / d[i];
        if (t1 > t2) std::swap(t1, t2);
        near = std::max(near, t1);
        far = std::min(far, t2);
        if (near > far) return kNever;
    }
    return near;
}

// Ray against a box grown by r with rounded edges and corners: the union of the box grown along
// each axis alone and a capsule on each of its twelve edges.
double RayRoundedBox(const btVector3& o, const btVector3& d, const btVector3& half, double r) {
    const btVector3 grown = half + btVector3(1, 1, 1) * static_cast<btScalar>(r);
    // The sharp grown box encloses the rounded one, so missing it settles the matter.
    const double outer = RayBox(o, d, grown);
    if (outer < 0) return kNever;
    const btVector3 at = o + d * static_cast<btScalar>(outer);
    int beyond = 0;
    // Beyond the original box on two or more axes, the entry point is near an edge or corner,
    // where the sharp box sticks out past the rounding.
    for (int i = 0; i < 3; ++i) beyond += std::fabs(at[i]) > half[i] ? 1 : 0;
    if (beyond <= 1) return outer;  // entered through a flat face
    // For half 1 and r 0.5, a ray from (5, 1.4, 0) along -x enters the sharp box at 3.5, but meets
    // the rounded edge at x = 1.3, so the answer is 3.7.
    double best = kNever;
    for (int i = 0; i < 3; ++i) {
        btVector3 slab = half;
        slab[i] += static_cast<btScalar>(r);
        best = Earlier(best, RayBox(o, d, slab));
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        // The four edges parallel to axis i, one for each pair of signs on the other two axes.
        for (int sj = -1; sj <= 1; sj += 2)
            for (int sk = -1; sk <= 1; sk += 2) {
                Segment edge;
                edge.a[i] = -half[i];
                edge.b[i] = half[i];
                edge.a[j] = edge.b[j] = half[j] * static_cast<btScalar>(sj);
                edge.a[k] = edge.b[k] = half[k] * static_cast<btScalar>(sk);
                best = Earlier(best, RayCapsule(o, d, edge, r));
            }
    }
    return best;
}

btVector3 ClampToBox(const btVector3& p, const btVector3& half) {
    return {std::clamp(p.x(), -half.x(), half.x()), std::clamp(p.y(), -half.y(), half.y()),
            std::clamp(p.z(), -half.z(), half.z())};
}

}  // namespace

bool IsPrimitive(const btCollisionShape& shape) {
    const int type = shape.getShapeType();
    return type == SPHERE_SHAPE_PROXYTYPE || type == CAPSULE_SHAPE_PROXYTYPE || type == BOX_SHAPE_PROXYTYPE;
}

btScalar PointGap(const btCollisionShape& shape, const btTransform& world, const btVector3& p) {
    const btVector3 local = world.invXform(p);
    switch (shape.getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
            return local.length() - static_cast<const btSphereShape&>(shape).getRadius();
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& c = static_cast<const btCapsuleShape&>(shape);
            return (local - NearestOnSegment(CapsuleAxis(c), local)).length() - c.getRadius();
        }
        case BOX_SHAPE_PROXYTYPE: {
            const btVector3 half = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
            const btVector3 q = ClampToBox(local, half);
            // Clamping moves only points outside the box, so an unmoved point is inside or on the
            // surface.
            if (q != local) return (local - q).length();
            // Distance to the nearer face on each axis; the smallest is the depth. In a box of
            // half 1, (0.5, 0, 0.9) gives 0.5, 1 and 0.1, so the gap is -0.1.
            const btVector3 inside = half - local.absolute();
            return -std::min(inside.x(), std::min(inside.y(), inside.z()));
        }
        default:
            return BT_LARGE_FLOAT;
    }
}

btScalar PointCoreDistance(const btCollisionShape& shape, const btTransform& world, const btVector3& p) {
    const btVector3 local = world.invXform(p);
    switch (shape.getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
            return local.length();
        case CAPSULE_SHAPE_PROXYTYPE:
            return (local - NearestOnSegment(CapsuleAxis(static_cast<const btCapsuleShape&>(shape)), local))
                .length();
        case BOX_SHAPE_PROXYTYPE: {
            const btVector3 core = static_cast<const btBoxShape&>(shape).getHalfExtentsWithoutMargin();
            return (local - ClampToBox(local, core)).length();
        }
        default:
            return -1;
    }
}

btVector3 NearestSurfacePoint(const btCollisionShape& shape, const btTransform& world, const btVector3& p) {
    const btVector3 local = world.invXform(p);
    btVector3 q = local;
    switch (shape.getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
            // The centre has no nearest direction, so p itself comes back, as it does for a point
            // on a capsule's axis.
            if (!local.fuzzyZero())
                q = local.normalized() * static_cast<const btSphereShape&>(shape).getRadius();
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& c = static_cast<const btCapsuleShape&>(shape);
            const btVector3 s = NearestOnSegment(CapsuleAxis(c), local);
            if (!(local - s).fuzzyZero()) q = s + (local - s).normalized() * c.getRadius();
            break;
        }
        case BOX_SHAPE_PROXYTYPE:
            // A point inside the box is returned unmoved, not pushed out to a face.
            q = ClampToBox(local, static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin());
            break;
        default:
            break;
    }
    return world * q;
}

btScalar SweepSphere(const btCollisionShape& shape, const btTransform& world, const btVector3& from,
                     const btVector3& dir, btScalar radius, btScalar maxDistance) {
    const btVector3 o = world.invXform(from);
    // A direction is only rotated, not shifted. The transpose inverts a pure rotation and keeps d
    // at unit length, so t is also the distance in the world.
    const btVector3 d = world.getBasis().transpose() * dir;
    double t = kNever;
    switch (shape.getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
            t = RayBall(o, d, btVector3(0, 0, 0),
                        static_cast<const btSphereShape&>(shape).getRadius() + radius);
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& c = static_cast<const btCapsuleShape&>(shape);
            t = RayCapsule(o, d, CapsuleAxis(c), c.getRadius() + radius);
            break;
        }
        case BOX_SHAPE_PROXYTYPE:
            // A sphere rolling round a box's corner keeps its centre one radius away from it, so
            // the grown box has round edges.
            t = RayRoundedBox(o, d, static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin(), radius);
            break;
        default:
            break;
    }
    // A hit past maxDistance is reported as never, just like a miss.
    return t >= 0 && t <= maxDistance ? static_cast<btScalar>(t) : btScalar(-1);
}

}  // namespace engine::detail
