#pragma once
// Trapezoid integration and the first two moments of a density or of samples.
// Every sampleCount must be at least 2.
#include <span>

#include "kit/math/statistics/IDistribution.h"
#include "kit/math/statistics/IFunction.h"
#include "kit/math/statistics/Rand64.h"

namespace Orvell::Statistics {

class Statistics {
public:
    Statistics() = delete;

    // Trapezoid rule over sampleCount equally spaced points, both ends included.
    static double Integrate(const IFunction& func, double xMin, double xMax, int sampleCount);

    // Area, mean and variance of func as a (not necessarily normalised) density.
    static void CalcProbabilityDensityAmounts(double& area, double& xAverage, double& xVariance,
                                              const IFunction& func, double xMin, double xMax,
                                              int sampleCount);

    // Mean and variance of sampleCount samples drawn from dist.
    static void SampleProbabilityDensityAmounts(double& xAverage, double& xVariance,
                                                const IDistribution& dist, Rand64& random, int sampleCount);

    // Mean and variance of samples[offset .. offset + count - 1], the slice cut to the data; an
    // empty slice gives NaN for both.
    static void SampleProbabilityDensityAmounts(double& xAverage, double& xVariance,
                                                std::span<const float> samples, int offset, int count);
};

}  // namespace Orvell::Statistics
