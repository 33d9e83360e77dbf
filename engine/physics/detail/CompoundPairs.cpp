#include "engine/physics/detail/CompoundPairs.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>
#include <iterator>
#include <new>

namespace engine::detail {

namespace {

class CompoundPairAlgorithm final : public btActivatingCollisionAlgorithm {
public:
    CompoundPairAlgorithm(const btCollisionAlgorithmConstructionInfo& ci,
                          const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          bool swapped)
        : btActivatingCollisionAlgorithm(ci, body0, body1), swapped_(swapped), shared_(ci.m_manifold) {}
    ~CompoundPairAlgorithm() override {
        for (btCollisionAlgorithm*& a : solids_) Free(a);
    }

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* out) override {
        const btCollisionObjectWrapper* whole = swapped_ ? body1 : body0;
        const btCollisionObjectWrapper* other = swapped_ ? body0 : body1;
        const auto* compound = static_cast<const btCompoundShape*>(whole->getCollisionShape());
        const int n = std::min(compound->getNumChildShapes(), CompoundPairCreate::kMaxSolids);
        // The solids' contacts from last step are brought up to date first (points that drifted
        // apart go), so new points are merged into what still holds, as Bullet's compound does.
        btPersistentManifold* buffer[4 * CompoundPairCreate::kMaxSolids];
        btManifoldArray manifolds;
        manifolds.initializeFromBuffer(buffer, 0, static_cast<int>(std::size(buffer)));
        getAllContactManifolds(manifolds);
        for (int m = 0; m < manifolds.size(); ++m) {
            if (!manifolds[m]->getNumContacts()) continue;
            out->setPersistentManifold(manifolds[m]);
            out->refreshContactPoints();
            out->setPersistentManifold(nullptr);
        }
        btVector3 otherMin, otherMax;
        other->getCollisionShape()->getAabb(other->getWorldTransform(), otherMin, otherMax);
        for (int i = 0; i < n; ++i) {
            const btCollisionShape* solid = compound->getChildShape(i);
            const btTransform& local = compound->getChildTransform(i);
            const btTransform world = whole->getWorldTransform() * local;
            btVector3 min, max;
            solid->getAabb(world, min, max);
            // A solid whose box leaves the other side's drops its algorithm (and its contacts).
            if (!TestAabbAgainstAabb2(min, max, otherMin, otherMax)) {
                Free(solids_[i]);
                continue;
            }
            const btTransform pre = whole->m_preTransform ? local * *whole->m_preTransform : local;
            btCollisionObjectWrapper part(whole, solid, whole->getCollisionObject(), world, pre, -1, i);
            if (!solids_[i])
                solids_[i] = m_dispatcher->findAlgorithm(&part, other, shared_, BT_CONTACT_POINT_ALGORITHMS);
            // The contact points name the solid, on whichever side of the pair the body is.
            if (out->getBody0Internal() == whole->getCollisionObject()) {
                const btCollisionObjectWrapper* kept = out->getBody0Wrap();
                out->setBody0Wrap(&part);
                out->setShapeIdentifiersA(-1, i);
                solids_[i]->processCollision(&part, other, info, out);
                out->setBody0Wrap(kept);
            } else {
                const btCollisionObjectWrapper* kept = out->getBody1Wrap();
                out->setBody1Wrap(&part);
                out->setShapeIdentifiersB(-1, i);
                solids_[i]->processCollision(&part, other, info, out);
                out->setBody1Wrap(kept);
            }
        }
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;  // no continuous collision in this world
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override {
        for (btCollisionAlgorithm* a : solids_)
            if (a) a->getAllContactManifolds(manifolds);
    }

private:
    void Free(btCollisionAlgorithm*& a) {
        if (!a) return;
        a->~btCollisionAlgorithm();
        m_dispatcher->freeCollisionAlgorithm(a);
        a = nullptr;
    }

    bool swapped_;
    btPersistentManifold* shared_;
    btCollisionAlgorithm* solids_[CompoundPairCreate::kMaxSolids] = {};
};

}  // namespace

btCollisionAlgorithm* CompoundPairCreate::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                                   const btCollisionObjectWrapper* body0,
                                                                   const btCollisionObjectWrapper* body1) {
    const btCollisionObjectWrapper* whole = m_swapped ? body1 : body0;
    const auto* compound = static_cast<const btCompoundShape*>(whole->getCollisionShape());
    if (compound->getNumChildShapes() > kMaxSolids) {
        void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(btCompoundCollisionAlgorithm));
        return new (memory) btCompoundCollisionAlgorithm(ci, body0, body1, m_swapped);
    }
    void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CompoundPairAlgorithm));
    return new (memory) CompoundPairAlgorithm(ci, body0, body1, m_swapped);
}

void UseCompoundPairs(btCollisionDispatcher& dispatcher, CompoundPairCreate& compoundFirst,
                      CompoundPairCreate& compoundSecond) {
    for (int type = 0; type < MAX_BROADPHASE_COLLISION_TYPES; ++type) {
        dispatcher.registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, type, &compoundFirst);
        if (type != COMPOUND_SHAPE_PROXYTYPE)
            dispatcher.registerCollisionCreateFunc(type, COMPOUND_SHAPE_PROXYTYPE, &compoundSecond);
    }
}

}  // namespace engine::detail
