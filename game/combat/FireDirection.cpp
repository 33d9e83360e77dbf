#include "game/combat/FireDirection.h"

#include <cmath>

namespace fire_direction {

using engine::Vector3;

Vector3 TowardTarget(Vector3 forward, Vector3 up, Vector3 to) {
    const Vector3 flat = to - up * Vector3::Dot(to, up);
    const float along = Vector3::Dot(flat, forward);
    const Vector3 sideways = flat - forward * along;
    const float across = sideways.Magnitude();
    if (!(across > 1e-6f)) return forward;
    const float turn = std::atan2(across, along);
    if (turn > kMaxTurnDegrees * 3.14159265f / 180) return forward;
    return forward * std::cos(turn) + sideways * (std::sin(turn) / across);
}

}  // namespace fire_direction
