// Ray and sphere casts that report every collider they meet.
#include <algorithm>
#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/BulletMath.h"
#include "engine/physics/detail/ShapeGeometry.h"
#include "engine/physics/detail/WorldImpl.h"
#include "engine/scene/Node.h"

namespace engine {

using namespace detail;

namespace {

// Tests in two stages: Object drops whole objects before their shapes are examined, then Accepts
// judges each collider found.
struct Filter {
    uint32_t layerMask;
    QueryTriggers triggers;

    // The cheap test on a whole object; compound bodies are tested per collider later.
    bool Object(const btCollisionObject* o) const {
        const ObjectTag* t = TagOf(o);
        if (!t || t->parked) return false;
        // A trigger or static object stands for a single collider, so its layer can settle the
        // matter here.
        if (t->trigger) return Accepts(*t->trigger);
        if (t->actor && t->actor->staticCollider) return Accepts(*t->actor->staticCollider);
        return true;
    }
    bool Accepts(const ColliderRec& c) const {
        if (c.key.trigger && triggers == QueryTriggers::Ignore) return false;
        // Bit n of the mask stands for layer n: a mask of 8 accepts layer 3, since 8 >> 3 is 1,
        // and rejects layer 2, since 8 >> 2 is 2, whose low bit is clear.
        return (layerMask >> c.key.layer) & 1u;
    }
};

RaycastHit MakeHit(const ColliderRec& c, Vector3 point, Vector3 normal, float distance) {
    RaycastHit h;
    h.point = point;
    h.normal = normal;
    h.distance = distance;
    h.collider = c.collider;
    h.rigidbody = c.attached;
    return h;
}

// For a compound shape Bullet passes the index of the child that was hit in m_triangleIndex. A
// lone convex shape comes without shape info and gives -1.
int ChildIndex(const btCollisionWorld::LocalShapeInfo* info) {
    return info ? info->m_triangleIndex : -1;
}

// Keeps its hit fraction at 1 so that Bullet goes on past the first hit.
struct RayAll final : btCollisionWorld::RayResultCallback {
    Filter filter;
    std::vector<RaycastHit>& hits;
    Vector3 from, dir;
    float length;
    RayAll(Filter f, std::vector<RaycastHit>& h, Vector3 o, Vector3 d, float len)
        : filter(f), hits(h), from(o), dir(d), length(len) {}
    // Replaces Bullet's own group and mask test, so the filter alone decides which objects the ray
    // examines.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.Object(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        ColliderRec* c = ColliderOf(TagOf(r.m_collisionObject), ChildIndex(r.m_localShapeInfo));
        if (!c || !filter.Accepts(*c)) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // The fraction is of the whole cast: 0.25 of a length of 40 is a distance of 10. dir must
        // be a unit vector for the point to match that distance.
        float d = r.m_hitFraction * length;
        hits.push_back(MakeHit(*c, from + dir * d, FromBt(n).Normalized(), d));
        return m_closestHitFraction;
    }
};

// Every collider a sphere meets on its way: each at distance 0 when the sphere overlaps it where it
// starts, else where the sphere first touches it. Bullet's broadphase finds the candidates.
struct SphereSweep final : btBroadphaseRayCallback {
    Filter filter;
    std::vector<RaycastHit>& hits;
    btVector3 from, dir;
    btScalar radius, length;
    SphereSweep(Filter f, std::vector<RaycastHit>& h, Vector3 origin, Vector3 unitDir, float r, float len)
        : filter(f), hits(h), from(ToBt(origin)), dir(ToBt(unitDir)), radius(r), length(len) {
        // Bullet's tree walk tests boxes with these reciprocals and signs, which the callback has
        // to fill in itself. A zero component gets BT_LARGE_FLOAT instead of a division by zero; a
        // component of -0.5 gives -2 with sign 1.
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == 0 ? BT_LARGE_FLOAT : 1 / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = len;
    }
    bool process(const btBroadphaseProxy* proxy) override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!filter.Object(o)) return true;
        const ObjectTag* tag = TagOf(o);
        ForEachLeaf(*o, [&](const btCollisionShape& shape, const btTransform& world, int index) {
            if (!IsPrimitive(shape)) return;
            ColliderRec* c = ColliderOf(tag, index);
            if (!c || !filter.Accepts(*c)) return;
            const Vector3 back = -FromBt(dir);
            // Overlap at the start is settled before the sweep, so a shape yields at most one hit:
            // at distance 0 here, or at its first touch below.
            if (PointGap(shape, world, from) <= radius) {
                hits.push_back(MakeHit(*c, FromBt(from), back, 0));
                return;
            }
            const btScalar t = SweepSphere(shape, world, from, dir, radius, length);
            if (t < 0) return;
            const btVector3 centre = from + dir * t;
            const btVector3 point = NearestSurfacePoint(shape, world, centre);
            // The normal points from the touched surface to the sphere's centre. A sphere of
            // radius 0.5 cast down from height 3 onto a floor at 0 has t = 2.5, its centre at 0.5
            // and the point at 0, so the normal is straight up. When centre and point coincide
            // there is no direction to take, and back is used.
            const btVector3 n = centre - point;
            hits.push_back(MakeHit(*c, FromBt(point), n.fuzzyZero() ? back : FromBt(n.normalized()), t));
        });
        return true;
    }
};

// NaN and negative distances become 0, and infinity becomes kMaxCastDistance. The cap keeps the
// end point finite: infinity times a zero direction component would be NaN.
float CastLength(float maxDistance) {
    if (std::isnan(maxDistance) || maxDistance < 0) return 0;
    return std::fmin(maxDistance, PhysicsWorld::kMaxCastDistance);
}

}  // namespace

uint64_t PhysicsWorld::Impl::ColliderId(const Collider* c) {
    return c && c->rec_.value ? c->rec_.value->id : 0;
}

void PhysicsWorld::Impl::SortHits(std::vector<RaycastHit>& hits) {
    std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        // std::sort does not preserve the order of equal elements, so the ids are what make ties
        // come out in creation order. A null or unregistered collider counts as 0 and sorts first
        // among equals.
        return ColliderId(a.collider) < ColliderId(b.collider);
    });
}

int PhysicsWorld::RaycastAll(const Ray& ray, std::vector<RaycastHit>& hits, float maxDistance,
                             uint32_t layerMask, QueryTriggers triggers) {
    hits.clear();
    Impl& m = *impl_;
    m.PrepareQuery();
    float len = CastLength(maxDistance);
    Vector3 dir = ray.direction.Normalized();
    if (len <= 0 || dir == Vector3()) return 0;
    RayAll cb({layerMask, triggers}, hits, ray.origin, dir, len);
    m.world.rayTest(ToBt(ray.origin), ToBt(ray.origin + dir * len), cb);
    // A ray does not hit the collider it starts in.
    hits.erase(std::remove_if(hits.begin(), hits.end(),
                              [&](const RaycastHit& h) {
                                  ColliderGeometry g;
                                  // A collider whose geometry cannot be obtained keeps its hit.
                                  return h.collider->GetWorldGeometry(g) && g.Contains(ray.origin);
                              }),
               hits.end());
    Impl::SortHits(hits);
    return static_cast<int>(hits.size());
}

int PhysicsWorld::RaycastNonAlloc(const Ray& ray, std::span<RaycastHit> buffer, float maxDistance,
                                  uint32_t layerMask, QueryTriggers triggers) {
    // The scratch list belongs to the world and keeps its capacity between calls. Raycast uses it
    // too, so its contents last only until the next such call. With 5 hits and room for 3, the
    // nearest 3 are copied and 3 is returned.
    std::vector<RaycastHit>& all = impl_->nonAllocHits;
    RaycastAll(ray, all, maxDistance, layerMask, triggers);
    size_t n = std::min(all.size(), buffer.size());
    std::copy_n(all.begin(), n, buffer.begin());
    return static_cast<int>(n);
}

bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, uint32_t layerMask,
                           QueryTriggers triggers) {
    std::vector<RaycastHit>& all = impl_->nonAllocHits;
    // On a miss, hit keeps its previous contents.
    if (RaycastAll(ray, all, maxDistance, layerMask, triggers) == 0) return false;
    hit = all[0];
    return true;
}

int PhysicsWorld::SphereCastAll(const Ray& ray, float radius, std::vector<RaycastHit>& hits,
                                float maxDistance, uint32_t layerMask, QueryTriggers triggers) {
    // Written this way so that a NaN radius also falls back to a ray. The fallback follows the
    // ray's rule: colliders containing the origin are left out, not reported at distance 0.
    if (!(radius > 0)) return RaycastAll(ray, hits, maxDistance, layerMask, triggers);
    hits.clear();
    Impl& m = *impl_;
    m.PrepareQuery();
    // Without a direction only the start overlaps are found.
    const Vector3 dir = ray.direction.Normalized();
    const float len = CastLength(maxDistance);
    SphereSweep sweep({layerMask, triggers}, hits, ray.origin, dir, radius, len);
    const btVector3 reach(radius, radius, radius);
    // The broadphase follows a thin line, so boxes are widened by the radius on each side;
    // otherwise objects that the sphere grazes but the line misses would not reach process.
    m.broadphase.rayTest(ToBt(ray.origin), ToBt(ray.origin + dir * len), sweep, -reach, reach);
    Impl::SortHits(hits);
    return static_cast<int>(hits.size());
}

}  // namespace engine
