/*
 * A normal distribution whose virtual methods forward to static ones: Evaluate passes the stored
 * mu and sigma along, and Sample scales and shifts a standard draw.
 */
#pragma once
#include "kit/math/statistics/IDistribution.h"
#include "kit/math/statistics/IFunction.h"

namespace Orvell::Statistics {

class NormalDistribution : public IFunction, public IDistribution {
public:
    double mu = 0;
    double sigma = 1;

    // Takes the variance, while sigma holds its square root.
    NormalDistribution(double average, double variance);

    static void CalcParameters(double& mu, double& sigma, double average, double variance);
    static double Evaluate(double x, double mu, double sigma);
    // Box-Muller; draws two values from random.
    static double SampleStandard(Rand64& random);

    double Evaluate(double x) const override { return Evaluate(x, mu, sigma); }
    double Sample(Rand64& random) const override { return SampleStandard(random) * sigma + mu; }
};

}  // namespace Orvell::Statistics
