/*
 * Converts the wanted mean and variance into parameters of ln x, then leaves density and sampling
 * to NormalDistribution.
 */
#include "kit/math/statistics/LogNormalDistribution.h"

#include <cmath>

#include "kit/math/statistics/NormalDistribution.h"

namespace Orvell::Statistics {

LogNormalDistribution::LogNormalDistribution(double average, double variance) {
    CalcParameters(mu, sigma, average, variance);
}

void LogNormalDistribution::CalcParameters(double& mu, double& sigma, double average, double variance) {
    double m2 = average * average;
    // Average 1 with variance e - 1 gives mu -0.5 and sigma 1.
    mu = std::log(m2 / std::sqrt(m2 + variance));
    sigma = std::sqrt(std::log(variance / m2 + 1));
}

double LogNormalDistribution::Evaluate(double x) const {
    if (!(x > 0)) return 0;
    // Dividing by x accounts for the change of variable from ln x.
    return NormalDistribution::Evaluate(std::log(x), mu, sigma) / x;
}

double LogNormalDistribution::Sample(Rand64& random) const {
    return std::exp(NormalDistribution::SampleStandard(random) * sigma + mu);
}

}  // namespace Orvell::Statistics
