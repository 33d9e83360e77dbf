#include "kit/math/MathUtility.h"

#include <limits>

#include "engine/core/Random.h"

namespace Orvell {

engine::Vector3 MathUtility::SphereSurfaceDistribution() {
    float phi = engine::Random::Range(-PI, PI);
    float u = engine::Random::Value();
    float theta = std::asin(2 * u - 1);
    float c = std::cos(theta);
    return {c * std::cos(phi), c * std::sin(phi), std::sin(theta)};
}

double MathUtility::RoundForMoney(double x) {
    if (!(x > 0)) return x < 0 ? -RoundForMoney(-x) : 0.0;
    // The formula would turn an endless amount into -0 (free); it has no digits to round.
    if (std::isinf(x)) return x;
    double l = std::log10(x);
    double e = TruncToInt32(l);
    double m = TruncToInt32(std::pow(10.0, l - e) * 10 + 0.5);
    return std::pow(10.0, e) * (m * 0.1);
}

int MathUtility::PoissonDistribution(float countPerUnitTime, float duration) {
    // Each guard stands for a loop that would never reach the duration.
    if (!(countPerUnitTime > 0) || std::isnan(duration)) return 0;
    if (duration == std::numeric_limits<float>::infinity()) return std::numeric_limits<int>::max();
    int n = -1;
    float t = 0;
    do {
        float u = engine::Random::Value();
        t += -std::log(1 - u) / countPerUnitTime;
        n += 1;
    } while (!(t >= duration) && n < std::numeric_limits<int>::max());
    return n;
}

float MathUtility::ExponentialDistributionInterval(float countPerUnitTime) {
    float u = engine::Random::Value();
    return -std::log(1 - u) / countPerUnitTime;
}

}  // namespace Orvell
