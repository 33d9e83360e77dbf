#pragma once
// Joints hold a body (the one on the joint's node) to a connected body, or to the world when
// connectedBody is empty. The joint frame is taken when the joint first comes alive: its anchor and
// axes on this node, and (with autoConfigureConnectedAnchor) the same world frame on the connected
// body, so the joint starts satisfied. Destroying or disabling a joint frees both bodies at the next
// step. Jointed bodies do not collide with each other unless enableCollision is set.
//
// Angles are degrees, measured as the rotation of this body relative to the connected body about
// the joint axes.
#include "engine/core/Vector3.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {

class PhysicsWorld;
namespace detail {
struct JointRec;
}

struct JointLimits {
    float min = 0;
    float max = 0;
    void Fields(FieldVisitor& v) {
        Visit(v, "min", min);
        Visit(v, "max", max);
    }
};

struct SoftJointLimit {
    float limit = 0;
    void Fields(FieldVisitor& v) { Visit(v, "limit", limit); }
};

struct JointSpring {
    float spring = 0;          // torque per radian away from targetPosition
    float damper = 0;          // torque per rad/s
    float targetPosition = 0;  // degrees
    void Fields(FieldVisitor& v) {
        Visit(v, "spring", spring);
        Visit(v, "damper", damper);
        Visit(v, "targetPosition", targetPosition);
    }
};

// What the physics world builds a joint from (read at every step; a change rebuilds the joint).
// Axis 0 is the joint axis, 1 the secondary axis, 2 their cross product. For each angular axis
// lower > upper means free, lower == upper locked; angles in radians.
struct JointConfig {
    Vector3 anchor;
    Vector3 axis;
    Vector3 secondaryAxis;
    bool autoConfigureConnectedAnchor = true;
    Vector3 connectedAnchor;
    bool enableCollision = false;
    float angularLower[3] = {0, 0, 0};
    float angularUpper[3] = {0, 0, 0};
    bool spring = false;
    float stiffness = 0;
    float damping = 0;
    float equilibrium = 0;
    bool operator==(const JointConfig&) const = default;
};

class Joint : public Component {
public:
    Ref<Rigidbody> connectedBody;  // empty: held to the world
    Vector3 anchor;                // in this node's local space
    Vector3 axis{1, 0, 0};         // in this node's local space
    bool autoConfigureConnectedAnchor = true;
    Vector3 connectedAnchor;  // in the connected body's local space (world when there is none)
    bool enableCollision = false;

    ~Joint() override;
    void Fields(FieldVisitor& v) override;
    void Awake() override;
    void OnDestroy() override;

    virtual JointConfig Config() const = 0;

protected:
    Joint() = default;
    Joint(const Joint&) = default;
    JointConfig BaseConfig(Vector3 secondaryAxis) const;

private:
    friend class PhysicsWorld;
    RuntimeOnly<PhysicsWorld*> world_;
    RuntimeOnly<detail::JointRec*> rec_;
};

// Locks all relative motion.
class FixedJoint final : public Joint {
    ENGINE_COMPONENT(FixedJoint)
public:
    JointConfig Config() const override;
};

// Turns about axis only, optionally within limits and pulled by a spring.
class HingeJoint final : public Joint {
    ENGINE_COMPONENT(HingeJoint)
public:
    bool useLimits = false;
    JointLimits limits;
    bool useSpring = false;
    JointSpring spring;

    void Fields(FieldVisitor& v) override;
    JointConfig Config() const override;
};

// Ragdoll joint: twist about axis between the low and high limits, swing about swingAxis (swing1)
// and about their cross product (swing2) within plus/minus the swing limits. A limit of 177 degrees
// or more leaves that axis free; swing1 limits are capped at 89 degrees.
class CharacterJoint final : public Joint {
    ENGINE_COMPONENT(CharacterJoint)
public:
    Vector3 swingAxis{0, 1, 0};
    SoftJointLimit lowTwistLimit{-20};
    SoftJointLimit highTwistLimit{70};
    SoftJointLimit swing1Limit{40};
    SoftJointLimit swing2Limit{40};

    void Fields(FieldVisitor& v) override;
    JointConfig Config() const override;
};

}  // namespace engine
