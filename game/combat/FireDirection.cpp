#include "game/combat/FireDirection.h"

namespace fire_direction {

using engine::Vector3;

namespace {
constexpr float kCosMaxTurn = 0.25881904f;  // cos(kMaxTurnDegrees)
static_assert(kMaxTurnDegrees == 75, "kCosMaxTurn is the cosine of kMaxTurnDegrees");
}  // namespace

Vector3 TowardTarget(Vector3 forward, Vector3 up, Vector3 to) {
    // The target seen from above the muzzle: turned onto it, the forward axis becomes this heading.
    const Vector3 flat = to - up * Vector3::Dot(to, up);
    const float length = flat.Magnitude();
    if (!(length > 1e-6f)) return forward;
    const Vector3 heading = flat / length;
    return Vector3::Dot(heading, forward) >= kCosMaxTurn ? heading : forward;
}

}  // namespace fire_direction
