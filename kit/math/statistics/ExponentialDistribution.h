/*
 * An exponential distribution described by its mean alone, usable both as a density to integrate
 * and as a source of samples.
 */
#pragma once
#include "kit/math/statistics/IDistribution.h"
#include "kit/math/statistics/IFunction.h"

namespace Orvell::Statistics {

class ExponentialDistribution : public IFunction, public IDistribution {
public:
    double average = 1;

    explicit ExponentialDistribution(double average_) : average(average_) {}

    double Evaluate(double x) const override;
    double Sample(Rand64& random) const override;
};

}  // namespace Orvell::Statistics
