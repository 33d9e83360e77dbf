#pragma once
// Sphere, capsule and box colliders. A collider belongs to the nearest Rigidbody on its node or an
// ancestor; all colliders of one body form one compound shape. Colliders with no body above them
// are static scenery. The node's world scale applies to centre and size.
//
// Settings are plain fields; the physics world picks up changes (size, centre, enabled, trigger,
// the node's layer, placement and scale) at its next step.
#include <cstdint>

#include "engine/core/Bounds.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"
#include "engine/scene/Component.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;
namespace detail {
struct ColliderRec;
}

enum class ColliderShape { Sphere, Capsule, Box };

// A collider's shape placed in the world, with the node's scale applied.
struct ColliderGeometry {
    ColliderShape shape = ColliderShape::Sphere;
    Vector3 center;         // world
    Quaternion rotation;    // world
    float radius = 0;       // sphere, capsule
    float halfSegment = 0;  // capsule: half the distance between the two cap centres
    int axis = 1;           // capsule: local axis of the segment (0 x, 1 y, 2 z)
    Vector3 halfExtents;    // box

    Vector3 ClosestPoint(Vector3 p) const;  // p itself when inside
    bool HasPositiveSize() const;
    bool Contains(Vector3 p) const;
    engine::Bounds WorldBounds() const;
};

class Collider : public Component {
public:
    bool isTrigger = false;
    Vector3 center;  // in the node's local space

    ~Collider() override;
    void Fields(FieldVisitor& v) override;
    void Awake() override;
    void OnDestroy() override;

    virtual ColliderShape Shape() const = 0;

    // The body this collider moves with: the nearest Rigidbody on its node or above; null when static.
    Rigidbody* attachedRigidbody() const;
    // World-space box around the collider.
    engine::Bounds bounds() const;
    // Point of the collider nearest to p (p itself when inside).
    Vector3 ClosestPoint(Vector3 p) const;
    // False when the size is not positive (a zero-size collider takes no part in physics).
    bool GetWorldGeometry(ColliderGeometry& out) const;

    // The settings are positive and finite.
    virtual bool HasValidSize() const = 0;
    // Fills shape, radius, halfSegment, axis and halfExtents for the given (positive) world scale.
    virtual void ScaledShape(Vector3 absScale, ColliderGeometry& out) const = 0;

protected:
    Collider() = default;
    Collider(const Collider&) = default;

private:
    friend class PhysicsWorld;
    RuntimeOnly<PhysicsWorld*> world_;
    RuntimeOnly<detail::ColliderRec*> rec_;
};

class SphereCollider final : public Collider {
    ENGINE_COMPONENT(SphereCollider)
public:
    float radius = 0.5f;

    void Fields(FieldVisitor& v) override;
    ColliderShape Shape() const override { return ColliderShape::Sphere; }
    bool HasValidSize() const override;
    void ScaledShape(Vector3 absScale, ColliderGeometry& out) const override;
};

class CapsuleCollider final : public Collider {
    ENGINE_COMPONENT(CapsuleCollider)
public:
    float radius = 0.5f;
    float height = 2;       // end to end, caps included
    int32_t direction = 1;  // 0 x, 1 y, 2 z

    void Fields(FieldVisitor& v) override;
    ColliderShape Shape() const override { return ColliderShape::Capsule; }
    bool HasValidSize() const override;
    void ScaledShape(Vector3 absScale, ColliderGeometry& out) const override;
};

class BoxCollider final : public Collider {
    ENGINE_COMPONENT(BoxCollider)
public:
    Vector3 size{1, 1, 1};

    void Fields(FieldVisitor& v) override;
    ColliderShape Shape() const override { return ColliderShape::Box; }
    bool HasValidSize() const override;
    void ScaledShape(Vector3 absScale, ColliderGeometry& out) const override;
};

}  // namespace engine
