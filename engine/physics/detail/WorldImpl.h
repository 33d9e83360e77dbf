#pragma once
// The inside of PhysicsWorld: the Bullet world, the component records and the reused buffers.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/detail/BoxTreeParking.h"
#include "engine/physics/detail/BulletRoom.h"
#include "engine/physics/detail/CompoundPairs.h"
#include "engine/physics/detail/Islands.h"
#include "engine/physics/detail/Records.h"
#include "engine/physics/detail/RowSolvers.h"

namespace engine {

namespace detail {

// Decides which Bullet objects may touch: the layer matrix, never two parts of one body, triggers
// only when a body is involved, solids only when one of them is a non-kinematic body.
struct PairFilter final : btOverlapFilterCallback {
    const uint32_t* collides = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
};

inline const ObjectTag* TagOf(const btCollisionObject* o) {
    return o ? static_cast<const ObjectTag*>(o->getUserPointer()) : nullptr;
}

// The collider behind a Bullet object, given the compound child index Bullet reports (-1 if none).
ColliderRec* ColliderOf(const ObjectTag* tag, int childIndex);

struct PairKey {
    uint64_t lo = 0, hi = 0;
    bool operator==(const PairKey&) const = default;
    bool operator<(const PairKey& o) const { return lo != o.lo ? lo < o.lo : hi < o.hi; }
};

// A trigger and a collider within the stay margin of each other this step.
struct TriggerEntry {
    PairKey key;
    ColliderRec* lo = nullptr;
    ColliderRec* hi = nullptr;
    bool touching = false;  // overlapping (else only within the stay margin)
};

// Triggers only ask whether two shapes overlap, never how deep: their pairs skip Bullet's contact
// generation (whose depth search on a blast engulfing a robot was a tenth of a step) and land here.
struct Dispatcher final : btCollisionDispatcher {
    explicit Dispatcher(btCollisionConfiguration* config);
    std::vector<TriggerEntry> triggers;  // this step's, in pair order
    // The pair cache's array, walked in order by the step: pairs a few places ahead are loaded early.
    const btBroadphasePairArray* pairs = nullptr;
    // Pairs with a body of a few solids, without Bullet's per-pair allocations (CompoundPairs.h).
    CompoundPairCreate compoundFirst{false}, compoundSecond{true};
};

// Combined friction of two bodies comes out as 0.6 (Bullet multiplies the two).
inline constexpr float kFriction = 0.7745967f;
// A pair that touched keeps counting as touching while its gap stays within this.
inline constexpr float kStayMargin = 0.01f;

}  // namespace detail

struct PhysicsWorld::Impl {
    explicit Impl(PhysicsWorld* owner);
    ~Impl();

    PhysicsWorld* owner;
    // Declared before the Bullet world, so that they outlive it.
    detail::PairFilter filter;
    btEmptyShape emptyShape;
    btDefaultCollisionConfiguration config{detail::CollisionPools()};
    detail::Dispatcher dispatcher;
    btDbvtBroadphase broadphase;
    detail::RowSolver solver;
    detail::DynamicsWorld world;
    detail::SpareTreeNodes spareTreeNodes;  // inner nodes of parked boxes, in no tree

    Vector3 gravity{0, -9.81f, 0};
    uint32_t collides[32];
    uint64_t nextId = 1;

    std::vector<std::unique_ptr<detail::ActorRec>> bodies;        // creation order
    std::vector<std::unique_ptr<detail::ColliderRec>> colliders;  // creation order
    std::vector<std::unique_ptr<detail::JointRec>> joints;        // creation order
    std::vector<detail::ActorRec*> poseOrder;                     // bodies in the world, parents first
    bool writeOrderDirty = true;
    bool structureDirty = true;
    bool anyDirty = true;  // some body or collider waits for a rebuild
    bool aabbsDirty = false;
    bool boxesFresh = false;  // every box was brought up to date after the last step, nothing rebuilt since
    bool stepping = false;

    // --- contact reports (WorldReports.cpp) ---
    struct SolidEntry {
        detail::PairKey key;
        int order = 0;  // manifold index, for a stable grouping
        btPersistentManifold* manifold = nullptr;
        float minDistance = 0;
    };
    using TriggerEntry = detail::TriggerEntry;
    struct SolidEvent {
        size_t begin = 0, end = 0;
        bool enter = false;
    };
    std::vector<SolidEntry> solidNow;
    std::vector<detail::PairKey> touchingPrev, touchingNow;
    std::vector<SolidEvent> solidEvents;
    std::vector<detail::PairKey> triggerPrev, triggerKeys;
    std::vector<TriggerEntry> triggerEvents;
    std::vector<ContactPoint> contactBuffer;
    // How many of a node's components are ours: more than that means someone may listen.
    std::unordered_map<const Node*, int> physicsComponents;
    uint32_t countEpoch = 1;
    bool HasListeners(const Node* n) const;
    // The same answer, cached in a record until the counts or the node's components change.
    bool Listens(const Node* n, uint32_t& epoch, size_t& components, bool& answer) const;
    void CountComponent(const Node* n, int delta);
    uint32_t poseStamp = 0;
    void ParentFrame(const detail::ActorRec& a, const Node& n, Matrix4x4& pw, Quaternion& pr) const;

    // --- queries (WorldQueries.cpp) ---
    std::vector<RaycastHit> nonAllocHits;

    // --- scene sync (WorldSync.cpp) ---
    void SyncScene();
    // The sync of one subtree alone (Prebuild): nothing outside it is looked at or rebuilt.
    void SyncSubtree(const Node& root);
    const Node* only = nullptr;  // set while SyncSubtree runs
    bool Outside(const Component& c) const { return only && !c.GetNode()->IsChildOf(only); }
    std::vector<detail::ActorRec*> heldBodies;
    std::vector<detail::ColliderRec*> heldColliders;
    void SyncBodySettings();
    void SyncColliders();
    bool ResizeTriggerInPlace(detail::ColliderRec& c, Rigidbody* attached, const detail::ShapeKey& key);
    void RebuildDirty();
    void RebuildBody(detail::ActorRec& a);
    void SetBodyShape(detail::ActorRec& a);
    // Taking an object out of Bullet's world and putting it back allocates (broadphase proxy and
    // tree nodes), so objects that turn off are parked instead: out of the box tree, kept for reuse.
    void Park(btCollisionObject& o, detail::ObjectTag& tag);
    void Unpark(btCollisionObject& o, detail::ObjectTag& tag);
    void RemoveBody(detail::ActorRec& a);
    void RemoveTrigger(detail::ColliderRec& c);
    void BuildStatic(detail::ColliderRec& c);
    void BuildTrigger(detail::ColliderRec& c);
    void SyncJoints();
    void RemoveJoint(detail::JointRec& j, bool wake);
    void BuildJoint(detail::JointRec& j, const JointConfig& cfg);
    void SyncPoses();
    void Teleport(detail::ActorRec& a, Vector3 p, Quaternion r);
    void FollowBody(detail::ActorRec& a);
    void UpdateMass(detail::ActorRec& a);
    void ApplyForces(float dt);
    void PostStep(float dt);
    void RebuildWriteOrder();
    void PrepareQuery();

    // --- reports ---
    void Report();
    void DeliverSolid(const SolidEvent& e, bool fromLo);
    void DeliverTrigger(detail::ColliderRec& receiver, detail::ColliderRec& other);

    detail::ActorRec* RecOf(const Rigidbody* rb) const;
    static uint64_t ColliderId(const Collider* c);
    static void SortHits(std::vector<RaycastHit>& hits);
};

}  // namespace engine
