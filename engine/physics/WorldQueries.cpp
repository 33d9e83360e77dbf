// Ray and sphere casts that report every collider they meet.
#include <algorithm>
#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/BulletMath.h"
#include "engine/physics/detail/WorldImpl.h"
#include "engine/scene/Node.h"

namespace engine {

using namespace detail;

namespace {

struct Filter {
    uint32_t layerMask;
    QueryTriggers triggers;

    // The cheap test on a whole object; compound bodies are tested per collider later.
    bool Object(const btCollisionObject* o) const {
        const ObjectTag* t = TagOf(o);
        if (!t || t->parked) return false;
        if (t->trigger) return Accepts(*t->trigger);
        if (t->actor && t->actor->staticCollider) return Accepts(*t->actor->staticCollider);
        return true;
    }
    bool Accepts(const ColliderRec& c) const {
        if (c.key.trigger && triggers == QueryTriggers::Ignore) return false;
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
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.Object(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        ColliderRec* c = ColliderOf(TagOf(r.m_collisionObject), ChildIndex(r.m_localShapeInfo));
        if (!c || !filter.Accepts(*c)) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        float d = r.m_hitFraction * length;
        hits.push_back(MakeHit(*c, from + dir * d, FromBt(n).Normalized(), d));
        return m_closestHitFraction;
    }
};

struct OverlapAll final : btCollisionWorld::ContactResultCallback {
    Filter filter;
    const btCollisionObject* query;
    std::vector<ColliderRec*>& found;
    OverlapAll(Filter f, const btCollisionObject* q, std::vector<ColliderRec*>& out)
        : filter(f), query(q), found(out) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.Object(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        if (cp.getDistance() > 0) return 0;
        bool queryIs0 = w0->getCollisionObject() == query;
        const btCollisionObject* other = queryIs0 ? w1->getCollisionObject() : w0->getCollisionObject();
        ColliderRec* c = ColliderOf(TagOf(other), queryIs0 ? index1 : index0);
        if (c && filter.Accepts(*c) && std::find(found.begin(), found.end(), c) == found.end())
            found.push_back(c);
        return 0;
    }
};

struct SweepAll final : btCollisionWorld::ConvexResultCallback {
    Filter filter;
    std::vector<RaycastHit>& hits;
    const std::vector<ColliderRec*>& skip;
    size_t firstSweepHit;
    float length;
    SweepAll(Filter f, std::vector<RaycastHit>& h, const std::vector<ColliderRec*>& s, float len)
        : filter(f), hits(h), skip(s), firstSweepHit(h.size()), length(len) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.Object(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        ColliderRec* c = ColliderOf(TagOf(r.m_hitCollisionObject), ChildIndex(r.m_localShapeInfo));
        if (!c || !filter.Accepts(*c)) return m_closestHitFraction;
        if (std::find(skip.begin(), skip.end(), c) != skip.end()) return m_closestHitFraction;
        for (size_t i = firstSweepHit; i < hits.size(); ++i)
            if (hits[i].collider == c->collider) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        hits.push_back(
            MakeHit(*c, FromBt(r.m_hitPointLocal), FromBt(n).Normalized(), r.m_hitFraction * length));
        return m_closestHitFraction;
    }
};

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
                                  return h.collider->GetWorldGeometry(g) && g.Contains(ray.origin);
                              }),
               hits.end());
    Impl::SortHits(hits);
    return static_cast<int>(hits.size());
}

int PhysicsWorld::RaycastNonAlloc(const Ray& ray, std::span<RaycastHit> buffer, float maxDistance,
                                  uint32_t layerMask, QueryTriggers triggers) {
    std::vector<RaycastHit>& all = impl_->nonAllocHits;
    RaycastAll(ray, all, maxDistance, layerMask, triggers);
    size_t n = std::min(all.size(), buffer.size());
    std::copy_n(all.begin(), n, buffer.begin());
    return static_cast<int>(n);
}

bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, uint32_t layerMask,
                           QueryTriggers triggers) {
    std::vector<RaycastHit>& all = impl_->nonAllocHits;
    if (RaycastAll(ray, all, maxDistance, layerMask, triggers) == 0) return false;
    hit = all[0];
    return true;
}

int PhysicsWorld::SphereCastAll(const Ray& ray, float radius, std::vector<RaycastHit>& hits,
                                float maxDistance, uint32_t layerMask, QueryTriggers triggers) {
    if (!(radius > 0)) return RaycastAll(ray, hits, maxDistance, layerMask, triggers);
    hits.clear();
    Impl& m = *impl_;
    m.PrepareQuery();
    Filter filter{layerMask, triggers};
    Vector3 dir = ray.direction.Normalized();

    // Colliders the sphere already overlaps where it starts: distance 0, at the start.
    m.querySphere.setUnscaledRadius(radius);
    m.queryObject.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(ray.origin)));
    m.startOverlaps.clear();
    OverlapAll overlap(filter, &m.queryObject, m.startOverlaps);
    m.world.contactTest(&m.queryObject, overlap);
    for (ColliderRec* c : m.startOverlaps) hits.push_back(MakeHit(*c, ray.origin, -dir, 0));

    float len = CastLength(maxDistance);
    if (len > 0 && !(dir == Vector3())) {
        SweepAll sweep(filter, hits, m.startOverlaps, len);
        btTransform from(btQuaternion::getIdentity(), ToBt(ray.origin));
        btTransform to(btQuaternion::getIdentity(), ToBt(ray.origin + dir * len));
        m.world.convexSweepTest(&m.querySphere, from, to, sweep, 0);
    }
    Impl::SortHits(hits);
    return static_cast<int>(hits.size());
}

}  // namespace engine
