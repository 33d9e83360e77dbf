/*
 * Steers one local axis: it expresses the goal direction in the body's natural frame, measures the
 * signed angle to it in the plane of that rotation, and runs the inherited scalar PID step on the
 * faded angle. The scalar result becomes a torque along the same axis, turned back into world
 * space.
 */
#include "kit/pid/PidControllerRotationBase.h"

#include <cmath>
#include <string>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "kit/math/MathUtility.h"
#include "kit/math/VectorText.h"
#include "kit/pid/PidDebug.h"

namespace Orvell {

// x must lie within 3PI of zero to land in range; 4 gives -2.283.
float PidControllerRotationBase::NormalizeRadian(float x) {
    if (x < -MathUtility::PI) return x + MathUtility::PI2;
    if (x > MathUtility::PI) return x - MathUtility::PI2;
    return x;
}

engine::Vector3 PidControllerRotationBase::Steer(Axis axis, engine::Quaternion q, engine::Vector3 goal,
                                                 float deltaTime) {
    using engine::Quaternion;
    using engine::Vector3;
    // Equals q * Inverse(localToNatural), the natural frame's orientation in the world.
    Quaternion n = Quaternion::Inverse(localToNatural * Quaternion::Inverse(q));
    Vector3 d = (Quaternion::Inverse(n) * goal.Normalized()).Normalized();

    // Left-handed: +X turns +Z toward -Y, +Y turns +Z toward +X, +Z turns +Y toward -X.
    // The lever m fades the error when the goal lies near the rotation axis.
    float angle = 0, m = 0;
    Vector3 unit;
    switch (axis) {
        case Axis::Pitch:
            // For d = (0.8, -0.6, 0) the angle is atan2(0.6, 0) = 1.571 and m is 0.6, so the error
            // becomes 0.942.
            angle = std::atan2(-d.y, d.z);
            m = std::sqrt(d.y * d.y + d.z * d.z);
            unit = {1, 0, 0};
            break;
        case Axis::Yaw:
            angle = std::atan2(d.x, d.z);
            m = std::sqrt(d.x * d.x + d.z * d.z);
            unit = {0, 1, 0};
            break;
        case Axis::Roll:
            angle = std::atan2(-d.x, d.y);
            m = std::sqrt(d.x * d.x + d.y * d.y);
            unit = {0, 0, 1};
            break;
    }
    angle = NormalizeRadian(angle);
    // A current value of 0 makes the goal argument itself the error.
    float f = PidController1::Update(0, m * angle, deltaTime);

    if (PidDebug::D == 1) {
        using engine::Format::Str;
        const char* name = axis == Axis::Pitch ? "Pitch" : (axis == Axis::Yaw ? "Yaw" : "Roll");
        const char* goalKey = axis == Axis::Roll ? " GY=" : " GZ=";
        // E and ES are read after the step, so E equals M times R.
        engine::Log::Info(std::string(name) + ": CZ=" + VectorToString(n * Vector3(0, 0, 1)) +
                          " CY=" + VectorToString(n * Vector3(0, 1, 0)) + goalKey + VectorToString(goal) +
                          " F=" + Str(f) + " M=" + Str(m) + " R=" + Str(angle) + " E=" + Str(PrevError()) +
                          " ES=" + Str(ErrorSum()));
    }
    return n * (unit * f);
}

}  // namespace Orvell
