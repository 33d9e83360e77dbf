#pragma once
// Base of the single-axis orientation controllers. They steer one local axis toward a goal
// direction with the scalar PID rule they inherit from PidController1.
#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"
#include "kit/pid/PidController1.h"

namespace Orvell {

class PidControllerRotationBase : public PidController1 {
public:
    PidControllerRotationBase(const PidSettings& settings_, engine::Quaternion localToNatural_)
        : PidController1(settings_), localToNatural(localToNatural_) {}
    PidControllerRotationBase(const PidSettings&&, engine::Quaternion) = delete;  // would dangle

    using PidController1::Update;
    // Toward the goal orientation r: the subclass steers toward the matching axis of r.
    virtual engine::Vector3 Update(engine::Quaternion x, engine::Quaternion r, float deltaTime) = 0;

    // One wrap only: x + 2PI below -PI, x - 2PI above PI.
    static float NormalizeRadian(float x);

protected:
    enum class Axis { Pitch, Yaw, Roll };
    // The shared single-axis step: goal is a world direction (forward for pitch and yaw, up for roll).
    engine::Vector3 Steer(Axis axis, engine::Quaternion q, engine::Vector3 goal, float deltaTime);

private:
    engine::Quaternion localToNatural;
};

}  // namespace Orvell
