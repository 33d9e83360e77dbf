#pragma once
// 64-bit xorshift generator of the statistics toolkit. Outputs use the state after the step.
#include <cstdint>

namespace Orvell::Statistics {

class Rand64 {
public:
    uint64_t x;

    // Seeded from the clock.
    Rand64();
    // Seed 0 asks for a clock seed.
    explicit Rand64(uint64_t seed);

    void Update() {
        x = x ^ (x >> 21);
        x = x ^ (x << 35);
        x = x ^ (x >> 4);
    }

    // In [0, 1). The top few states would round up to exactly 1 in double; they give the largest
    // double below 1 instead, so callers may take ln(1 - u) safely.
    double NextDouble() {
        Update();
        double d = static_cast<double>(x - 1) * 0x1p-64;  // 5.421010862427522e-20
        return d < 1.0 ? d : 0x1.fffffffffffffp-1;
    }

    // Unsigned 64-bit arithmetic; an empty range gives min plus the state, as Random32 does.
    int64_t Range(int64_t min, int64_t maxExclusive) {
        Update();
        uint64_t span = static_cast<uint64_t>(maxExclusive) - static_cast<uint64_t>(min);
        return static_cast<int64_t>(static_cast<uint64_t>(min) + (span == 0 ? x : x % span));
    }
};

}  // namespace Orvell::Statistics
