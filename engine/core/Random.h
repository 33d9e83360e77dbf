#pragma once
// The engine's global random source (xorshift128). Seedable, so runs repeat.
#include <cstdint>

#include "engine/core/Quaternion.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"

namespace engine {

class Random {
public:
    struct State {
        uint32_t s0, s1, s2, s3;
    };

    static void InitState(uint32_t seed);
    // A seed from the operating system's entropy, for runs that were given none.
    static uint32_t EntropySeed();
    static State GetState() { return state_; }
    static void SetState(State s) { state_ = s; }

    // Uniform in [0, 1], both ends included.
    static float Value();
    // Uniform float in [min, max] (ends included); int in [min, max) and min when max <= min.
    static float Range(float min, float max);
    static int Range(int min, int max);
    static Vector2 InsideUnitCircle();
    static Vector3 InsideUnitSphere();
    static Vector3 OnUnitSphere();
    static Quaternion Rotation();

private:
    static uint32_t Next();
    static inline State state_{123456789u, 362436069u, 521288629u, 88675123u};
};

}  // namespace engine
