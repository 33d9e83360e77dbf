// Contact reports after a step: which pairs touch now, which of them are new, and the calls.
#include <algorithm>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/BulletMath.h"
#include "engine/physics/detail/WorldImpl.h"
#include "engine/scene/Node.h"

namespace engine {

using namespace detail;

namespace detail {

// Decides from the two tags whether a pair may exist at all. Objects without a tag and parked
// objects never pair. Only the row of a's layer is read, and either object can arrive as proxy0,
// so the collides table has to be symmetric and layers must stay below 32.
bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const {
    const ObjectTag* a = TagOf(static_cast<const btCollisionObject*>(proxy0->m_clientObject));
    const ObjectTag* b = TagOf(static_cast<const btCollisionObject*>(proxy1->m_clientObject));
    if (!a || !b || a->parked || b->parked) return false;
    if (!(collides[a->layer] & (1u << b->layer))) return false;
    if (a->body && a->body == b->body) return false;  // parts of one body
    // A trigger needs a body on either side, and a kinematic one is enough. Two solids need a
    // dynamic side, so kinematic against kinematic or static never pairs.
    if (a->trigger || b->trigger) return a->body || b->body;
    return a->dynamic || b->dynamic;
}

// Maps a contact back to its collider. The child index works because SetBodyShape adds the
// compound's children in the order of solids: with three solids, index 2 gives solids[2], while -1
// falls through to solids[0].
ColliderRec* ColliderOf(const ObjectTag* tag, int childIndex) {
    if (!tag) return nullptr;
    if (tag->trigger) return tag->trigger;
    const ActorRec* a = tag->actor;
    if (!a || a->solids.empty()) return nullptr;
    if (a->compound && childIndex >= 0 && childIndex < static_cast<int>(a->solids.size()))
        return a->solids[static_cast<size_t>(childIndex)];
    return a->solids[0];
}

}  // namespace detail

namespace {

uint64_t IdOf(const ObjectTag* t) {
    return t->trigger ? t->trigger->id : t->actor->id;
}

// Sends f to every live component of the node.
template <class F>
void ForEachComponent(Node* n, F&& f) {
    if (!n) return;
    // The count is read again on each pass and the destroy flag just before each call, because a
    // callback may add components or request the destruction of a later one.
    for (size_t i = 0; i < n->ComponentCount(); ++i) {
        Component* c = n->ComponentAt(i);
        if (!c->DestroyRequested()) f(*c);
    }
}

Node* BodyNodeOf(const ActorRec& a) {
    if (a.rb) return a.rb->GetNode();
    return a.staticCollider ? a.staticCollider->collider->GetNode() : nullptr;
}

}  // namespace

// First builds the complete event lists, then makes the calls. Both comparisons walk two lists
// sorted by key with a cursor that only moves forward, so the previous list must keep its order.
// Solid events hold index ranges into solidNow, which therefore has to stay unchanged until the
// last call.
void PhysicsWorld::Impl::Report() {
    solidNow.clear();
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0) continue;
        const ObjectTag* t0 = TagOf(m->getBody0());
        const ObjectTag* t1 = TagOf(m->getBody1());
        if (!t0 || !t1) continue;
        if (t0->trigger || t1->trigger) continue;  // measured by the dispatcher, without manifolds
        float minD = m->getContactPoint(0).getDistance();
        for (int p = 1; p < points; ++p) minD = std::fmin(minD, m->getContactPoint(p).getDistance());
        uint64_t id0 = IdOf(t0), id1 = IdOf(t1);
        // The key is ordered by id, not by Bullet's body order, so a pair keeps its key when
        // Bullet swaps the bodies. The manifold index breaks ties, since std::sort does not keep
        // equal entries in order.
        solidNow.push_back({{std::min(id0, id1), std::max(id0, id1)}, i, m, minD});
    }

    // Solid pairs: group the manifolds of each pair, compare with the pairs touching last step.
    std::sort(solidNow.begin(), solidNow.end(), [](const SolidEntry& a, const SolidEntry& b) {
        return a.key < b.key || (a.key == b.key && a.order < b.order);
    });
    touchingNow.clear();
    solidEvents.clear();
    size_t prev = 0;
    for (size_t g = 0; g < solidNow.size();) {
        size_t e = g;
        float minD = solidNow[g].minDistance;
        for (; e < solidNow.size() && solidNow[e].key == solidNow[g].key; ++e)
            minD = std::fmin(minD, solidNow[e].minDistance);
        const PairKey& key = solidNow[g].key;
        while (prev < touchingPrev.size() && touchingPrev[prev] < key) ++prev;
        bool was = prev < touchingPrev.size() && touchingPrev[prev] == key;
        // A new pair has to reach distance zero, but an old one lasts up to kStayMargin. A contact
        // hovering just above the surface thus does not enter again and again.
        if (minD <= 0 || (was && minD <= kStayMargin)) {
            touchingNow.push_back(key);
            solidEvents.push_back({g, e, !was});
        }
        g = e;
    }
    touchingPrev.swap(touchingNow);

    // Trigger pairs: a new pair must overlap; one that overlapped stays inside within the margin.
    std::vector<TriggerEntry>& triggerNow = dispatcher.triggers;
    std::sort(triggerNow.begin(), triggerNow.end(),
              [](const TriggerEntry& a, const TriggerEntry& b) { return a.key < b.key; });
    triggerEvents.clear();
    triggerKeys.clear();
    prev = 0;
    for (size_t g = 0; g < triggerNow.size();) {
        size_t e = g;
        bool touching = false;
        for (; e < triggerNow.size() && triggerNow[e].key == triggerNow[g].key; ++e)
            touching |= triggerNow[e].touching;
        const TriggerEntry& t = triggerNow[g];
        while (prev < triggerPrev.size() && triggerPrev[prev] < t.key) ++prev;
        bool was = prev < triggerPrev.size() && triggerPrev[prev] == t.key;
        // An entry that no longer overlaps still keeps an old pair alive. Overlap in step 1
        // enters, an entry without overlap in step 2 keeps the pair silently, no entry in step 3
        // drops it, and overlap in step 4 enters again.
        if (was || touching) triggerKeys.push_back(t.key);
        if (!was && touching) triggerEvents.push_back(t);
        g = e;
    }
    triggerPrev.swap(triggerKeys);

    // Calls, in pair order: the lower-numbered side first.
    for (const SolidEvent& e : solidEvents) {
        DeliverSolid(e, true);
        DeliverSolid(e, false);
    }
    for (const TriggerEntry& t : triggerEvents) {
        DeliverTrigger(*t.lo, *t.hi);
        DeliverTrigger(*t.hi, *t.lo);
    }
}

// Reports the pair to one side, with normals, colliders and velocity seen from that side.
// contactBuffer is refilled by each delivery, so the span in the Collision is valid only during
// the callbacks.
void PhysicsWorld::Impl::DeliverSolid(const SolidEvent& e, bool fromLo) {
    const uint64_t selfId = fromLo ? solidNow[e.begin].key.lo : solidNow[e.begin].key.hi;
    const float threshold = e.enter ? 0.0f : kStayMargin;
    {
        // Nobody to tell: no report to build.
        const btPersistentManifold* m = solidNow[e.begin].manifold;
        const ObjectTag* t0 = TagOf(m->getBody0());
        // Both actors exist because Report left trigger tags out, and the first manifold is enough
        // because the whole range shares one pair of ids.
        ActorRec* s = t0->actor->id == selfId ? t0->actor : TagOf(m->getBody1())->actor;
        const Node* bodyNode = BodyNodeOf(*s);
        bool listened = Listens(bodyNode, s->listenEpoch, s->listenComponents, s->listens);
        for (size_t i = 0; !listened && i < s->solids.size(); ++i) {
            ColliderRec& c = *s->solids[i];
            const Node* n = c.collider->GetNode();
            listened = n != bodyNode && Listens(n, c.listenEpoch, c.listenComponents, c.listens);
        }
        if (!listened) return;
    }
    ActorRec* self = nullptr;
    ActorRec* other = nullptr;
    contactBuffer.clear();
    for (size_t i = e.begin; i < e.end; ++i) {
        btPersistentManifold* m = solidNow[i].manifold;
        const ObjectTag* t0 = TagOf(m->getBody0());
        const ObjectTag* t1 = TagOf(m->getBody1());
        // Decided per manifold, since Bullet may store the same two bodies in either order.
        bool selfIs0 = t0->actor->id == selfId;
        self = selfIs0 ? t0->actor : t1->actor;
        other = selfIs0 ? t1->actor : t0->actor;
        for (int p = 0; p < m->getNumContacts(); ++p) {
            const btManifoldPoint& cp = m->getContactPoint(p);
            if (cp.getDistance() > threshold) continue;
            ContactPoint c;
            c.point = FromBt((cp.getPositionWorldOnA() + cp.getPositionWorldOnB()) * 0.5f);
            // Bullet's normal points from body 1 towards body 0.
            c.normal = FromBt(selfIs0 ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB);
            ColliderRec* mine = ColliderOf(selfIs0 ? t0 : t1, selfIs0 ? cp.m_index0 : cp.m_index1);
            ColliderRec* theirs = ColliderOf(selfIs0 ? t1 : t0, selfIs0 ? cp.m_index1 : cp.m_index0);
            c.thisCollider = mine ? mine->collider : nullptr;
            c.otherCollider = theirs ? theirs->collider : nullptr;
            c.separation = cp.getDistance();
            contactBuffer.push_back(c);
        }
    }
    if (!self || contactBuffer.empty()) return;
    Collision col;
    // The first point stands for the whole collision. With compounds, later points may name other
    // colliders.
    col.collider = contactBuffer[0].otherCollider;
    col.rigidbody = other->rb;
    col.node = BodyNodeOf(*other);
    // Uses the velocities ApplyForces saved before the simulation, because the solver has already
    // changed the current ones. A body falling at (0, -5, 0) onto a static collider reports (0,
    // -5, 0).
    col.relativeVelocity =
        (self->rb ? self->preVelocity : Vector3()) - (other->rb ? other->preVelocity : Vector3());
    col.contacts = std::span<const ContactPoint>(contactBuffer.data(), contactBuffer.size());
    const bool enter = e.enter;
    auto call = [&](Component& c) {
        if (enter)
            c.OnCollisionEnter(col);
        else
            c.OnCollisionStay(col);
    };
    Node* bodyNode = BodyNodeOf(*self);
    ForEachComponent(bodyNode, call);
    Node* colliderNode = contactBuffer[0].thisCollider ? contactBuffer[0].thisCollider->GetNode() : nullptr;
    // The body's node was served first; comparing the nodes keeps a collider on that same node
    // from being called twice.
    if (colliderNode != bodyNode) ForEachComponent(colliderNode, call);
}

void PhysicsWorld::Impl::DeliverTrigger(ColliderRec& receiver, ColliderRec& other) {
    Collider& arg = *other.collider;
    auto call = [&](Component& c) { c.OnTriggerEnter(arg); };
    Node* own = receiver.collider->GetNode();
    if (Listens(own, receiver.listenEpoch, receiver.listenComponents, receiver.listens))
        ForEachComponent(own, call);
    // A trigger or collider on a child node also informs its body's node, after its own and only
    // if the two differ.
    Node* bodyNode = receiver.attached ? receiver.attached->GetNode() : nullptr;
    if (bodyNode && bodyNode != own && HasListeners(bodyNode)) ForEachComponent(bodyNode, call);
}

}  // namespace engine
