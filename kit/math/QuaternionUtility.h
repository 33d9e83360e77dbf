#pragma once
// Axes of a rotation and the logarithm / exponential of unit quaternions (axis times half angle,
// radians). Pure and allocation-free except ToString, which is for debug output.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"
#include "kit/math/MathUtility.h"
#include "kit/math/Trunc.h"

namespace Orvell {

class QuaternionUtility {
public:
    QuaternionUtility() = delete;

    static engine::Vector3 Forward(engine::Quaternion q) { return q * engine::Vector3(0, 0, 1); }
    static engine::Vector3 Up(engine::Quaternion q) { return q * engine::Vector3(0, 1, 0); }
    static engine::Vector3 Right(engine::Quaternion q) { return q * engine::Vector3(1, 0, 0); }

    // Height of the rotated right axis: the y of q * (1, 0, 0), without rotating the other axes.
    static float GetRollAmount(engine::Quaternion q) { return 2 * (q.x * q.y + q.w * q.z); }

    // "X=(..) Y=(..) Z=(..)": the rotated right, up and forward axes with two decimals.
    static std::string ToString(engine::Quaternion q);

    // Axis times half angle, the half angle folded into [-PI/2, PI/2) so q and -q agree.
    static engine::Vector3 Log(engine::Quaternion q) {
        float s2 = q.x * q.x + q.y * q.y + q.z * q.z;
        if (s2 == 0) return {};
        float theta = std::acos(std::clamp(q.w, -1.0f, 1.0f));
        if (theta >= MathUtility::PI_HALF) theta = theta - MathUtility::PI;
        return engine::Vector3(q.x, q.y, q.z) * theta / std::sqrt(s2);
    }

    // Inverse of Log; the result has w >= 0.
    static engine::Quaternion Exp(engine::Vector3 ln) {
        float s2 = ln.SqrMagnitude();
        if (s2 == 0) return engine::Quaternion::Identity();
        float b = std::sqrt(s2);
        float theta = FoldHalf(b - static_cast<float>(TruncToInt32(b / MathUtility::PI)) * MathUtility::PI);
        engine::Vector3 v = ln / b * std::sin(theta);
        return {v.x, v.y, v.z, std::cos(theta)};
    }

    // Into [-PI/2, PI/2).
    static float NormalizeHalfRadian(float theta) {
        return FoldHalf(theta - static_cast<float>(TruncToInt32(theta / MathUtility::PI)) * MathUtility::PI);
    }

private:
    static float FoldHalf(float theta) {
        if (theta < -MathUtility::PI_HALF) return theta + MathUtility::PI;
        if (theta >= MathUtility::PI_HALF) return theta - MathUtility::PI;
        return theta;
    }
};

}  // namespace Orvell
