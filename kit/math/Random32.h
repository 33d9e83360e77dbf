#pragma once
// Small 32-bit xorshift generator. Every output is computed from the state before the step, then
// the state steps once (twice for InsideUnitCircle).
#include <cmath>
#include <cstdint>

#include "engine/core/Vector2.h"

namespace Orvell {

class Random32 {
public:
    uint32_t x;

    // Seed 0 asks for a clock seed; that state is odd, so never 0.
    explicit Random32(uint32_t seed);

    uint32_t NextRaw() {
        uint32_t r = x;
        Step();
        return r;
    }
    void Next() { Step(); }
    // In [0, 1]; reaches 1 exactly when the state is near 2^32 (float rounding).
    float Value() { return Unit(NextRaw()); }
    float Next(float maxIncluded) { return static_cast<float>(NextRaw() - 1) * maxIncluded * kInv32; }
    // The raw state itself when maxExcluded is 0.
    int Next(int maxExcluded) {
        uint32_t r = NextRaw();
        return static_cast<int>(maxExcluded == 0 ? r : r % static_cast<uint32_t>(maxExcluded));
    }
    // Unsigned 32-bit arithmetic; an empty range gives minIncluded plus the raw state.
    int Range(int minIncluded, int maxExcluded) {
        uint32_t span = static_cast<uint32_t>(maxExcluded) - static_cast<uint32_t>(minIncluded);
        uint32_t r = NextRaw();
        return static_cast<int>(static_cast<uint32_t>(minIncluded) + (span == 0 ? r : r % span));
    }
    float Range(float minIncluded, float maxIncluded) {
        return minIncluded + (maxIncluded - minIncluded) * Value();
    }
    // Uniform over the unit disc: angle from the first state, radius from the second.
    engine::Vector2 InsideUnitCircle() {
        uint32_t r1 = NextRaw();
        uint32_t r2 = NextRaw();
        float angle = static_cast<float>(r1 - 1) * 6.2831855f * kInv32;
        float radius = std::sqrt(Unit(r2));
        return {radius * std::cos(angle), radius * std::sin(angle)};
    }

private:
    static constexpr float kInv32 = 0x1p-32f;  // 2.3283064e-10
    static float Unit(uint32_t r) { return static_cast<float>(r - 1) * kInv32; }
    void Step() {
        uint32_t t = x ^ (x << 13);
        t = t ^ (t >> 17);
        t = t ^ (t << 5);
        x = t;
    }
};

}  // namespace Orvell
