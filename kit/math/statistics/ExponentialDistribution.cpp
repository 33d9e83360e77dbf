/*
 * Density and inverse-transform sampler of the exponential distribution; with average 2, a draw of
 * 0.5 gives about 1.386.
 */
#include "kit/math/statistics/ExponentialDistribution.h"

#include <cmath>

namespace Orvell::Statistics {

double ExponentialDistribution::Evaluate(double x) const {
    return (1 / average) * std::exp(-x / average);
}

double ExponentialDistribution::Sample(Rand64& random) const {
    return -average * std::log(1 - random.NextDouble());
}

}  // namespace Orvell::Statistics
