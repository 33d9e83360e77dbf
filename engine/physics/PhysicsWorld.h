#pragma once
// One rigid-body world per scene: scene->AddSystem<PhysicsWorld>(). Bodies, colliders and joints
// of the scene register with it when they wake. It advances only when Step(dt) is called.
//
// A step, in order:
//   1. pick up the scene: new/removed/enabled/disabled components, changed settings, nodes moved by
//      code (dynamic bodies teleport, kinematic bodies are driven by their nodes);
//   2. apply the forces added since the last step, gravity, drag, the angular-speed cap;
//   3. simulate once for dt;
//   4. cap angular speeds again, write body poses to their nodes;
//   5. report contacts: OnCollisionEnter for a pair that starts touching, OnCollisionStay while it
//      goes on touching, OnTriggerEnter (both sides) when a collider first overlaps a trigger.
//      Reports go to the components of the body's node and of the touching collider's node, ordered
//      by creation (bodies and colliders are numbered as they register).
//
// Queries return every hit, nearest first (ties by creation order). They see the world as it was
// after the last step, plus components registered since.
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Ray.h"
#include "engine/core/Vector3.h"
#include "engine/physics/Layers.h"
#include "engine/physics/RaycastHit.h"
#include "engine/scene/Scene.h"

namespace engine {

class Collider;
class Joint;
class Node;
class Rigidbody;

class PhysicsWorld final : public SceneSystem {
public:
    static constexpr float kUnlimited = std::numeric_limits<float>::infinity();
    // "Unlimited" casts end this far from their start.
    static constexpr float kMaxCastDistance = 10000.0f;

    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The world of the node's scene, or null.
    static PhysicsWorld* Of(const Node& node);

    Vector3 Gravity() const;
    void SetGravity(Vector3 g);
    // Constraint solver iterations per step (default 10).
    void SetSolverIterations(int iterations);

    // Advances the world by dt seconds (one simulation step). Ignored when dt is not positive or
    // when called from inside a contact report.
    void Step(float dt);
    // Step 1 of Step without advancing: queries then see nodes moved and settings changed by code.
    void SyncTransforms();
    // Builds the Bullet objects of the bodies, colliders and joints under root as if root were on,
    // then parks them, touching nothing else: turning root on later in a running level (a ragdoll
    // at a death) allocates nothing. Does nothing when root is on or the world is stepping.
    void Prebuild(Node& root);

    // Colliders on layers a and b pass through each other when ignore is set. Layers are those of
    // the body's node (compound bodies) or of the collider's node (static colliders, triggers).
    void IgnoreLayerCollision(int a, int b, bool ignore = true);
    bool GetIgnoreLayerCollision(int a, int b) const;

    // Every collider along the ray within maxDistance, nearest first. Colliders that contain the
    // ray's origin are not hit. Returns the hit count; hits is cleared first.
    int RaycastAll(const Ray& ray, std::vector<RaycastHit>& hits, float maxDistance = kUnlimited,
                   uint32_t layerMask = Layers::kDefaultRaycastLayers,
                   QueryTriggers triggers = QueryTriggers::Collide);
    // The nearest hits that fit in buffer; returns how many were written.
    int RaycastNonAlloc(const Ray& ray, std::span<RaycastHit> buffer, float maxDistance = kUnlimited,
                        uint32_t layerMask = Layers::kDefaultRaycastLayers,
                        QueryTriggers triggers = QueryTriggers::Collide);
    // The nearest hit; false when nothing is hit.
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kUnlimited,
                 uint32_t layerMask = Layers::kDefaultRaycastLayers,
                 QueryTriggers triggers = QueryTriggers::Collide);

    // Every collider swept by a sphere of the given radius moving along the ray within maxDistance,
    // nearest first. Colliders the sphere overlaps where it starts come first with distance 0,
    // point = the start, normal = minus the direction. Returns the hit count; hits is cleared first.
    int SphereCastAll(const Ray& ray, float radius, std::vector<RaycastHit>& hits,
                      float maxDistance = kUnlimited, uint32_t layerMask = Layers::kDefaultRaycastLayers,
                      QueryTriggers triggers = QueryTriggers::Collide);

    // Point of the collider nearest to point (point itself when inside).
    static Vector3 ClosestPoint(Vector3 point, const Collider& collider);

    // Registers the physics components under root that woke before this world was added.
    void AddTree(Node& root);

    // Bodies taking part in the simulation now (for tests and tools).
    int SimulatedBodyCount() const;
    // The touching contacts the last step left (for tools): pairs with points, and their points.
    // Trigger overlaps are not contacts.
    struct ContactCounts {
        int manifolds = 0;
        int points = 0;
    };
    ContactCounts LastStepContacts() const;
    // A point of those contacts, its normal and the impulse the solver applied along it.
    struct ContactSample {
        Vector3 point, normal;
        float impulse = 0;
    };
    // Fills out with the first points; returns how many were written.
    int LastStepContactSamples(std::span<ContactSample> out) const;
    // Boxes in Bullet's broadphase trees: what its tree passes and pair searches walk each step.
    int BoxCount() const;
    bool IsSimulated(const Rigidbody& body) const;

    struct Impl;

private:
    friend class Rigidbody;
    friend class Collider;
    friend class Joint;
    void Register(Rigidbody& body);
    void Register(Collider& collider);
    void Register(Joint& joint);
    void Unregister(Rigidbody& body);
    void Unregister(Collider& collider);
    void Unregister(Joint& joint);

    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
