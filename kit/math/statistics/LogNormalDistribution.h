#pragma once
// mu and sigma are those of the underlying normal distribution of ln x.
#include "kit/math/statistics/IDistribution.h"
#include "kit/math/statistics/IFunction.h"

namespace Orvell::Statistics {

class LogNormalDistribution : public IFunction, public IDistribution {
public:
    double mu = 0;
    double sigma = 1;

    LogNormalDistribution(double average, double variance);

    static void CalcParameters(double& mu, double& sigma, double average, double variance);

    // 0 for x <= 0, outside the support (ln x would make it NaN there).
    double Evaluate(double x) const override;
    double Sample(Rand64& random) const override;
};

}  // namespace Orvell::Statistics
