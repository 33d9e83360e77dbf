/*
 * Derives shape and scale from the moments: average 6 and variance 12 give theta 2 and k 3.
 */
#include "kit/math/statistics/GammaDistribution.h"

#include <cmath>

#include "kit/math/statistics/Statistics.h"

namespace Orvell::Statistics {

GammaDistribution::GammaDistribution(double average, double variance, double xMin, double xMax,
                                     int division) {
    theta = variance / average;
    k = average / theta;
    // Integrate calls Evaluate, which multiplies by this factor, so it must be 1 during the
    // measurement.
    normalizeFactor = 1;
    normalizeFactor = 1 / Statistics::Integrate(*this, xMin, xMax, division);
}

double GammaDistribution::Evaluate(double x) const {
    if (x < 0) return 0;
    return normalizeFactor * std::pow(x, k - 1) * std::exp(-x / theta);
}

}  // namespace Orvell::Statistics
