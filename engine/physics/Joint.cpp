/*
 * Translates joint components into a JointConfig, the plain description in radians that the
 * physics world builds its joint from. BaseConfig copies the shared settings and leaves all three
 * angular ranges at 0 to 0, meaning locked; each concrete Config then opens or limits the axes it
 * needs. Awake registers the joint with its scene's PhysicsWorld, and OnDestroy or the destructor
 * undoes that.
 */
#include "engine/physics/Joint.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Node.h"

namespace engine {

namespace {

constexpr float kFreeLimit = 177.0f;  // degrees: a limit this wide leaves the axis free
constexpr float kMaxSwing1 = 89.0f;   // the middle axis of the angle decomposition must stay below 90

void SetFree(JointConfig& c, int axis) {
    // Fixed values, so two configs with the same free axis compare equal and do not look like a
    // change.
    c.angularLower[axis] = 1;
    c.angularUpper[axis] = -1;
}

void SetRange(JointConfig& c, int axis, float lowDeg, float highDeg) {
    lowDeg = std::clamp(lowDeg, -180.0f, 180.0f);
    highDeg = std::clamp(highDeg, -180.0f, 180.0f);
    // Reversed limits must be swapped, because lower above upper would read as a free axis: 30 and
    // -10 become -10 to 30.
    if (lowDeg > highDeg) std::swap(lowDeg, highDeg);
    c.angularLower[axis] = lowDeg * Mathf::Deg2Rad;
    c.angularUpper[axis] = highDeg * Mathf::Deg2Rad;
}

}  // namespace

Joint::~Joint() {
    if (world_.value) world_.value->Unregister(*this);
}

void Joint::Fields(FieldVisitor& v) {
    Component::Fields(v);
    Visit(v, "connectedBody", connectedBody);
    Visit(v, "anchor", anchor);
    Visit(v, "axis", axis);
    Visit(v, "autoConfigureConnectedAnchor", autoConfigureConnectedAnchor);
    Visit(v, "connectedAnchor", connectedAnchor);
    Visit(v, "enableCollision", enableCollision);
}

void Joint::Awake() {
    if (PhysicsWorld* w = PhysicsWorld::Of(node())) {
        w->Register(*this);
        return;
    }
    Log::Warning(std::string(TypeName()) + " '" + node().PathFrom(nullptr) +
                 "': its scene has no PhysicsWorld");
}

void Joint::OnDestroy() {
    if (world_.value) world_.value->Unregister(*this);
}

JointConfig Joint::BaseConfig(Vector3 secondaryAxis) const {
    JointConfig c;
    c.anchor = anchor;
    c.axis = axis;
    c.secondaryAxis = secondaryAxis;
    c.autoConfigureConnectedAnchor = autoConfigureConnectedAnchor;
    c.connectedAnchor = connectedAnchor;
    c.enableCollision = enableCollision;
    return c;
}

JointConfig FixedJoint::Config() const {
    return BaseConfig(Vector3::Up());
}

void HingeJoint::Fields(FieldVisitor& v) {
    Joint::Fields(v);
    Visit(v, "useLimits", useLimits);
    Visit(v, "limits", limits);
    Visit(v, "useSpring", useSpring);
    Visit(v, "spring", spring);
}

// Only axis 0 is touched, so the other two stay locked. Equal min and max lock the hinge as well.
JointConfig HingeJoint::Config() const {
    JointConfig c = BaseConfig(Vector3::Up());
    if (useLimits)
        SetRange(c, 0, limits.min, limits.max);
    else
        SetFree(c, 0);
    if (useSpring) {
        c.spring = true;
        // fmax turns a negative value, and also NaN, into 0.
        c.stiffness = std::fmax(0.0f, spring.spring);
        c.damping = std::fmax(0.0f, spring.damper);
        c.equilibrium = spring.targetPosition * Mathf::Deg2Rad;
    }
    return c;
}

void CharacterJoint::Fields(FieldVisitor& v) {
    Joint::Fields(v);
    Visit(v, "swingAxis", swingAxis);
    Visit(v, "lowTwistLimit", lowTwistLimit);
    Visit(v, "highTwistLimit", highTwistLimit);
    Visit(v, "swing1Limit", swing1Limit);
    Visit(v, "swing2Limit", swing2Limit);
}

JointConfig CharacterJoint::Config() const {
    JointConfig c = BaseConfig(swingAxis);
    // One wide side frees the whole twist axis: with -180 and 30, the 30 has no effect.
    if (lowTwistLimit.limit <= -kFreeLimit || highTwistLimit.limit >= kFreeLimit)
        SetFree(c, 0);
    else
        SetRange(c, 0, lowTwistLimit.limit, highTwistLimit.limit);
    // The sign of a swing limit does not matter, as the range is symmetric.
    float s1 = std::fabs(swing1Limit.limit), s2 = std::fabs(swing2Limit.limit);
    // Tested before the cap: 120 becomes plus/minus 89, while 177 frees the axis.
    if (s1 >= kFreeLimit)
        SetFree(c, 1);
    else
        SetRange(c, 1, -std::fmin(s1, kMaxSwing1), std::fmin(s1, kMaxSwing1));
    if (s2 >= kFreeLimit)
        SetFree(c, 2);
    else
        SetRange(c, 2, -s2, s2);
    // Swing2 has no such cap, so 120 there stays plus/minus 120.
    return c;
}

}  // namespace engine
