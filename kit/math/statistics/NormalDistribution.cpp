/*
 * Normal density and Box-Muller sampler, with static forms that take or need no instance, so
 * LogNormalDistribution can reuse them.
 */
#include "kit/math/statistics/NormalDistribution.h"

#include <cmath>

namespace Orvell::Statistics {

NormalDistribution::NormalDistribution(double average, double variance) {
    CalcParameters(mu, sigma, average, variance);
}

void NormalDistribution::CalcParameters(double& mu, double& sigma, double average, double variance) {
    mu = average;
    sigma = std::sqrt(variance);
}

double NormalDistribution::Evaluate(double x, double mu, double sigma) {
    double z = (x - mu) / sigma;
    // The constant is the square root of 2 pi, which makes the total area 1.
    return std::exp(-0.5 * z * z) / (sigma * 2.5066282746310002);
}

double NormalDistribution::SampleStandard(Rand64& random) {
    double u1 = random.NextDouble();
    double u2 = random.NextDouble();
    // The smallest positive double caps the radius near 38.6.
    if (u1 == 0) u1 = 5e-324;  // ln(0) would give an infinite sample
    return std::sqrt(-2.0 * std::log(u1)) * std::sin(2.0 * 3.141592653589793 * u2);
}

}  // namespace Orvell::Statistics
