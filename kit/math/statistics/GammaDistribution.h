#pragma once
// Gamma density with shape k and scale theta, renormalised numerically over [xMin, xMax].
#include "kit/math/statistics/IDistribution.h"
#include "kit/math/statistics/IFunction.h"

namespace Orvell::Statistics {

class GammaDistribution : public IFunction, public IDistribution {
public:
    double k = 1;
    double theta = 1;
    double normalizeFactor = 1;

    // division: number of integration points (at least 2).
    GammaDistribution(double average, double variance, double xMin, double xMax, int division);

    // 0 for x < 0, outside the support.
    double Evaluate(double x) const override;
    // There is no sampler for this distribution: always 0.
    double Sample(Rand64& /*random*/) const override { return 0; }
};

}  // namespace Orvell::Statistics
