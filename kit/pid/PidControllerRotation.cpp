#include "kit/pid/PidControllerRotation.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "kit/math/MathUtility.h"
#include "kit/math/VectorText.h"
#include "kit/pid/PidDebug.h"
#include "kit/pid/PidStep.h"

namespace Orvell {

engine::Vector3 PidControllerRotation::Update(engine::Quaternion x, engine::Quaternion r, float deltaTime,
                                              float updateRatio) {
    goal = r;
    // Carries the natural orientation x * L^-1 onto the goal.
    engine::Quaternion q = r * localToNatural * engine::Quaternion::Inverse(x);
    engine::Vector3 e = Log(q) * updateRatio;
    engine::Vector3 out = PidStep(*settings, state, started, e, deltaTime);
    if (PidDebug::D == 1) LogTrace(x, r, q, out);
    return out;
}

engine::Vector3 PidControllerRotation::Log(engine::Quaternion q) {
    float s2 = q.x * q.x + q.y * q.y + q.z * q.z;
    if (s2 == 0) return {};
    // Rounding can push w just past 1, where acos would give NaN.
    float alpha = 2 * std::acos(std::clamp(q.w, -1.0f, 1.0f));
    // A w of -0.7071 gives alpha 4.712 (270 degrees); minus 2PI that is -1.571, a quarter turn the
    // other way.
    if (alpha >= MathUtility::PI) alpha = alpha - MathUtility::PI2;
    return engine::Vector3(q.x, q.y, q.z) * alpha / std::sqrt(s2);
}

void PidControllerRotation::LogTrace(engine::Quaternion x, engine::Quaternion r, engine::Quaternion q,
                                     engine::Vector3 out) const {
    auto quat = [](engine::Quaternion v) {
        using engine::Format::F;
        return "(" + F(v.x, 4) + ", " + F(v.y, 4) + ", " + F(v.z, 4) + ", " + F(v.w, 4) + ")";
    };
    engine::Log::Info("PidControllerRotation: x=" + quat(x) + " r=" + quat(r) + "\n  q=" + quat(q) +
                      "\n  E=" + VectorToString(state.prevE, 4) + " ES=" + VectorToString(state.eSum, 4) +
                      "\n  out=" + VectorToString(out, 4));
}

}  // namespace Orvell
