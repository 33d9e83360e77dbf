// Read-only views of the contacts the last step left, for tools that count or draw them.
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/detail/BulletMath.h"
#include "engine/physics/detail/WorldImpl.h"

namespace engine {

namespace {
// A manifold between two solid objects (triggers only overlap) that holds points.
bool Solid(const btPersistentManifold& m) {
    return m.getNumContacts() > 0 && m.getBody0()->hasContactResponse() && m.getBody1()->hasContactResponse();
}
}  // namespace

PhysicsWorld::ContactCounts PhysicsWorld::LastStepContacts() const {
    ContactCounts counts;
    auto& dispatcher = impl_->dispatcher;
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        if (!Solid(*m)) continue;
        ++counts.manifolds;
        counts.points += m->getNumContacts();
    }
    return counts;
}

int PhysicsWorld::LastStepContactSamples(std::span<ContactSample> out) const {
    size_t n = 0;
    auto& dispatcher = impl_->dispatcher;
    for (int i = 0; i < dispatcher.getNumManifolds() && n < out.size(); ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        if (!Solid(*m)) continue;
        for (int p = 0; p < m->getNumContacts() && n < out.size(); ++p) {
            const btManifoldPoint& cp = m->getContactPoint(p);
            ContactSample& s = out[n++];
            s.point = detail::FromBt((cp.getPositionWorldOnA() + cp.getPositionWorldOnB()) * 0.5f);
            s.normal = detail::FromBt(cp.m_normalWorldOnB);
            s.impulse = cp.getAppliedImpulse();
        }
    }
    return static_cast<int>(n);
}

}  // namespace engine
