/*
 * Each class picks the goal axis that its rotation can move and hands it to Steer, which runs the
 * scalar PID step and turns the result into a torque. The quaternion overload reduces a goal
 * orientation to that one direction and calls the direction overload, so both paths share one
 * error memory. One controller should therefore follow one body, with one Update per time step.
 */
#pragma once
// Single-axis orientation controllers: pitch (local X) and yaw (local Y) steer the forward axis,
// roll (local Z) steers the up axis toward a world direction. Each returns a world-space torque.
#include "kit/pid/PidControllerRotationBase.h"

namespace Orvell {

class PidControllerPitch : public PidControllerRotationBase {
public:
    PidControllerPitch(const PidSettings& settings_, engine::Quaternion localToNatural_)
        : PidControllerRotationBase(settings_, localToNatural_) {}
    explicit PidControllerPitch(const PidSettings& settings_)
        : PidControllerRotationBase(settings_, engine::Quaternion::Identity()) {}
    PidControllerPitch(const PidSettings&&, engine::Quaternion) = delete;  // would dangle
    PidControllerPitch(const PidSettings&&) = delete;

    using PidControllerRotationBase::Update;
    // Only the part of the direction across the local X axis sets the angle; a sideways part
    // shrinks the error instead.
    engine::Vector3 Update(engine::Quaternion q, engine::Vector3 forwardWorld, float deltaTime) {
        return Steer(Axis::Pitch, q, forwardWorld, deltaTime);
    }
    // r * (0, 0, 1) is the goal's forward axis, so a roll in r is lost here.
    engine::Vector3 Update(engine::Quaternion x, engine::Quaternion r, float deltaTime) override {
        return Update(x, r * engine::Vector3(0, 0, 1), deltaTime);
    }
};

class PidControllerYaw : public PidControllerRotationBase {
public:
    PidControllerYaw(const PidSettings& settings_, engine::Quaternion localToNatural_)
        : PidControllerRotationBase(settings_, localToNatural_) {}
    explicit PidControllerYaw(const PidSettings& settings_)
        : PidControllerRotationBase(settings_, engine::Quaternion::Identity()) {}
    PidControllerYaw(const PidSettings&&, engine::Quaternion) = delete;  // would dangle
    PidControllerYaw(const PidSettings&&) = delete;

    using PidControllerRotationBase::Update;
    engine::Vector3 Update(engine::Quaternion q, engine::Vector3 forwardWorld, float deltaTime) {
        return Steer(Axis::Yaw, q, forwardWorld, deltaTime);
    }
    // With r a quarter turn about world Y, the direction passed on is (1, 0, 0).
    engine::Vector3 Update(engine::Quaternion x, engine::Quaternion r, float deltaTime) override {
        return Update(x, r * engine::Vector3(0, 0, 1), deltaTime);
    }
};

class PidControllerRoll : public PidControllerRotationBase {
public:
    PidControllerRoll(const PidSettings& settings_, engine::Quaternion localToNatural_)
        : PidControllerRotationBase(settings_, localToNatural_) {}
    explicit PidControllerRoll(const PidSettings& settings_)
        : PidControllerRotationBase(settings_, engine::Quaternion::Identity()) {}
    PidControllerRoll(const PidSettings&&, engine::Quaternion) = delete;  // would dangle
    PidControllerRoll(const PidSettings&&) = delete;

    using PidControllerRotationBase::Update;
    engine::Vector3 Update(engine::Quaternion q, engine::Vector3 upWorld, float deltaTime) {
        return Steer(Axis::Roll, q, upWorld, deltaTime);
    }
    // Takes the goal's up axis, because rolling about Z leaves the forward axis where it is and
    // would give no error to work on.
    engine::Vector3 Update(engine::Quaternion x, engine::Quaternion r, float deltaTime) override {
        return Update(x, r * engine::Vector3(0, 1, 0), deltaTime);
    }
};

}  // namespace Orvell
