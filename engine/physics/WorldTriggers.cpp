// Trigger pairs: whether a trigger and a collider overlap, measured by distance alone.
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <utility>

#include "engine/physics/detail/Prefetch.h"
#include "engine/physics/detail/ShapeGeometry.h"
#include "engine/physics/detail/WorldImpl.h"

namespace engine::detail {

namespace {

// The gap between two convex shapes; at most zero when they overlap (the depth is not measured).
float Gap(const btConvexShape& a, const btTransform& ta, const btConvexShape& b, const btTransform& tb) {
    // Distance measures the cores; every shape here is its core grown by its margin.
    const float margins = a.getMargin() + b.getMargin();
    // Fuses and blasts are spheres, whose core is their centre: a point against a primitive's core
    // needs no iterative search (that search was a sixth of a late level's step, with upgraded
    // cannons' blasts engulfing robots).
    if (a.getShapeType() == SPHERE_SHAPE_PROXYTYPE)
        if (const btScalar d = PointCoreDistance(b, tb, ta.getOrigin()); d >= 0) return d - margins;
    if (b.getShapeType() == SPHERE_SHAPE_PROXYTYPE)
        if (const btScalar d = PointCoreDistance(a, ta, tb.getOrigin()); d >= 0) return d - margins;
    btGjkEpaSolver2::sResults r;
    btVector3 guess = ta.invXform(tb.getOrigin());
    if (guess.fuzzyZero()) guess.setValue(1, 0, 0);
    if (btGjkEpaSolver2::Distance(&a, ta, &b, tb, guess, r)) return r.distance - margins;
    return -margins;  // the cores meet
}

void TriggerPair(Dispatcher& d, const btCollisionObject& o0, const btCollisionObject& o1) {
    const ObjectTag* t0 = TagOf(&o0);
    const ObjectTag* t1 = TagOf(&o1);
    ForEachLeaf(o0, [&](const btCollisionShape& s0, const btTransform& w0, int i0) {
        if (!s0.isConvex()) return;
        btVector3 min0, max0;
        s0.getAabb(w0, min0, max0);
        // Only the first box grows, by the whole stay margin, so the box test below cannot drop a
        // pair that the gap test would keep.
        min0 -= btVector3(kStayMargin, kStayMargin, kStayMargin);
        max0 += btVector3(kStayMargin, kStayMargin, kStayMargin);
        ForEachLeaf(o1, [&](const btCollisionShape& s1, const btTransform& w1, int i1) {
            if (!s1.isConvex()) return;
            btVector3 min1, max1;
            s1.getAabb(w1, min1, max1);
            if (!TestAabbAgainstAabb2(min0, max0, min1, max1)) return;
            float gap =
                Gap(static_cast<const btConvexShape&>(s0), w0, static_cast<const btConvexShape&>(s1), w1);
            if (gap > kStayMargin) return;
            ColliderRec* c0 = ColliderOf(t0, i0);
            ColliderRec* c1 = ColliderOf(t1, i1);
            if (!c0 || !c1 || c0 == c1) return;
            // The lower id goes first, so a pair gets the same key whichever object comes first.
            if (c0->id > c1->id) std::swap(c0, c1);
            // Pairs that are apart by up to kStayMargin are reported too, but with the last field
            // false.
            d.triggers.push_back({{c0->id, c1->id}, c0, c1, gap <= 0});
        });
    });
}

// Loads the objects of the pairs the step reaches next (the pair cache is walked in array order).
[[gnu::always_inline]] inline void PrefetchPairsAhead(const Dispatcher& d, const btBroadphasePair& pair) {
    if (!d.pairs || d.pairs->size() == 0) return;
    const btBroadphasePair* first = &(*d.pairs)[0];
    const ptrdiff_t n = d.pairs->size();
    const ptrdiff_t k = &pair - first;
    if (k < 0 || k >= n) return;
    if (k + 8 < n) {
        Prefetch(first[k + 8].m_pProxy0);
        Prefetch(first[k + 8].m_pProxy1);
    }
    if (k + 4 < n) {
        const btBroadphasePair& p = first[k + 4];
        PrefetchBytes<320>(static_cast<const btCollisionObject*>(p.m_pProxy0->m_clientObject));
        PrefetchBytes<320>(static_cast<const btCollisionObject*>(p.m_pProxy1->m_clientObject));
        PrefetchBytes<64>(p.m_algorithm);
    }
    if (k + 2 < n) {
        const btBroadphasePair& p = first[k + 2];
        Prefetch(TagOf(static_cast<const btCollisionObject*>(p.m_pProxy0->m_clientObject)));
        Prefetch(TagOf(static_cast<const btCollisionObject*>(p.m_pProxy1->m_clientObject)));
    }
}

void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    PrefetchPairsAhead(static_cast<const Dispatcher&>(dispatcher), pair);
    auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    const ObjectTag* t0 = TagOf(o0);
    const ObjectTag* t1 = TagOf(o1);
    if (t0 && t1 && (t0->trigger || t1->trigger)) {
        if (dispatcher.needsCollision(o0, o1)) TriggerPair(static_cast<Dispatcher&>(dispatcher), *o0, *o1);
        return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

}  // namespace

Dispatcher::Dispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {
    setNearCallback(NearCallback);
    triggers.reserve(256);
    UseCompoundPairs(*this, compoundFirst, compoundSecond);
    m_manifoldsPtr.reserve(5120);  // as many as Bullet's manifold pool holds
}

}  // namespace engine::detail
