#pragma once
// Stateless vector, angle, growth-curve and money helpers. Called inside the fixed step and per
// particle, so everything here is allocation-free and inline except the few that draw random numbers.
#include <algorithm>
#include <cmath>

#include "engine/core/Vector3.h"
#include "kit/math/Trunc.h"

namespace Orvell {

class MathUtility {
public:
    MathUtility() = delete;

    // The kit's float constants, as its formulas were tuned with them.
    static constexpr float PI = 3.1415927f;
    static constexpr float PI_HALF = 1.5707964f;
    static constexpr float PI2 = 6.2831855f;

    // Point of the segment l0..l1 nearest to p. A zero-length segment has only one point: l0.
    static engine::Vector3 GetNearestPointOnLineSegmentTo(engine::Vector3 l0, engine::Vector3 l1,
                                                          engine::Vector3 p) {
        engine::Vector3 d = l1 - l0;
        float sq = d.SqrMagnitude();
        if (sq == 0) return l0;
        float t = std::clamp(-engine::Vector3::Dot(d, l0 - p) / sq, 0.0f, 1.0f);
        return l0 + t * d;
    }

    // Unit vector uniform over the sphere, from the engine's global random source (range, then value).
    static engine::Vector3 SphereSurfaceDistribution();

    // v shortened to maxL when longer; a vector exactly maxL long comes back untouched.
    static engine::Vector3 LimitLength(engine::Vector3 v, float maxL) {
        float sq = v.SqrMagnitude();
        if (sq > maxL * maxL) return v * (maxL / std::sqrt(sq));
        return v;
    }

    static double ApproxExp3(double x) { return ((x * 0.16666666666666666 + 0.5) * x + 1) * x + 1; }
    static float ApproxExp3(float x) { return static_cast<float>(ApproxExp3(static_cast<double>(x))); }

    // Two significant digits (one below 1). Zero stays 0 and a negative amount rounds like its
    // magnitude; NaN becomes 0 so a broken amount never spreads into saved money; an infinite
    // amount stays infinite (a price nobody can pay, not a free one).
    static double RoundForMoney(double x);

    static float SignedSqrt(float x) { return x < 0 ? -std::sqrt(-x) : std::sqrt(x); }

    static float AbsMaxElement(engine::Vector3 v) {
        return std::max(std::max(0.0f, std::fabs(v.x)), std::max(std::fabs(v.y), std::fabs(v.z)));
    }

    // Events of a Poisson process in duration. A rate that is not positive gives no events, a NaN
    // duration none either, and an endless duration saturates at the largest int.
    static int PoissonDistribution(float countPerUnitTime, float duration);

    static float ExponentialDistributionInterval(float countPerUnitTime);

    // Unit length above the threshold, scaled down linearly below it; continuous at the threshold.
    static engine::Vector3 SmoothNormalize(engine::Vector3 v, float threshold) {
        float sq = v.SqrMagnitude();
        if (sq > threshold * threshold) return v / std::sqrt(sq);
        return v / threshold;
    }

    // One turn: [-PI, PI) for x >= 0 and (-PI, PI] for x < 0.
    static float NormalizeRadian(float x) {
        float a = std::fabs(x);
        a = a - static_cast<float>(TruncToInt32(a / PI2)) * PI2;
        if (a >= PI) a = a - PI2;
        return x >= 0 ? a : -a;
    }

    static float ApproxExp2(float x) { return (x * 0.5f + 1) * x + 1; }

    static double ApproxExp4(double x) {
        return (((x * 0.041666666666666664 + 0.16666666666666666) * x + 0.5) * x + 1) * x + 1;
    }

    // x + x^2 + x^3/4 + x^4/18.
    static double ApproxExp3Integrated(double x) {
        return ((((x * 0.05555555555555555) + 0.25) * x + 1) * x + 1) * x;
    }
};

}  // namespace Orvell
