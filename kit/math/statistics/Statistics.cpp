/*
 * Measures area, mean and variance in two ways: by trapezoid integration of a function, or from
 * samples, drawn or supplied. Results go out through reference parameters.
 */
#include "kit/math/statistics/Statistics.h"

#include <algorithm>

namespace Orvell::Statistics {

namespace {

// Sum of weight(x) over the trapezoid points, times the step.
template <class F>
double Trapezoid(F weight, double xMin, double xMax, int sampleCount) {
    // Both ends are sampled, so n points span n - 1 steps and sampleCount must be at least 2; five
    // points over [0, 1] give 0.25.
    double h = (xMax - xMin) / (sampleCount - 1);
    double sum = 0;
    for (int i = 0; i < sampleCount; ++i) {
        double w = weight(xMin + i * h);
        // End points border one step instead of two, hence half weight.
        sum += (i == 0 || i == sampleCount - 1) ? 0.5 * w : w;
    }
    return sum * h;
}

}  // namespace

double Statistics::Integrate(const IFunction& func, double xMin, double xMax, int sampleCount) {
    return Trapezoid([&](double x) { return func.Evaluate(x); }, xMin, xMax, sampleCount);
}

void Statistics::CalcProbabilityDensityAmounts(double& area, double& xAverage, double& xVariance,
                                               const IFunction& func, double xMin, double xMax,
                                               int sampleCount) {
    area = Integrate(func, xMin, xMax, sampleCount);
    // Dividing by the area lets func be an unnormalised density; the variance below needs this
    // mean first.
    xAverage = Trapezoid([&](double x) { return x * func.Evaluate(x); }, xMin, xMax, sampleCount) / area;
    double mean = xAverage;
    xVariance = Trapezoid([&](double x) { return (x - mean) * (x - mean) * func.Evaluate(x); }, xMin, xMax,
                          sampleCount) /
                area;
}

void Statistics::SampleProbabilityDensityAmounts(double& xAverage, double& xVariance,
                                                 const IDistribution& dist, Rand64& random, int sampleCount) {
    double sum = 0, sum2 = 0;
    for (int i = 0; i < sampleCount; ++i) {
        double s = dist.Sample(random);
        sum += s;
        sum2 += s * s;
    }
    xAverage = sum / sampleCount;
    // Mean of squares minus squared mean, dividing by n: samples 1 and 3 give 5 - 4 = 1.
    xVariance = sum2 / sampleCount - xAverage * xAverage;
}

void Statistics::SampleProbabilityDensityAmounts(double& xAverage, double& xVariance,
                                                 std::span<const float> samples, int offset, int count) {
    // A slice reaching past the data is cut to it rather than read beyond the array.
    long long first = std::clamp<long long>(offset, 0, static_cast<long long>(samples.size()));
    // Adding in long long keeps offset + count from overflowing int. With 10 samples, offset 8 and
    // count 5 leave indices 8 and 9; a negative count leaves an empty slice.
    long long last = std::clamp<long long>(static_cast<long long>(offset) + count, first,
                                           static_cast<long long>(samples.size()));
    count = static_cast<int>(last - first);
    double sum = 0, sum2 = 0;
    for (long long i = first; i < last; ++i) {
        double s = samples[i];
        sum += s;
        sum2 += s * s;
    }
    // Divides by the cut count, not the requested one; an empty slice yields NaN for both results.
    xAverage = sum / count;
    xVariance = sum2 / count - xAverage * xAverage;
}

}  // namespace Orvell::Statistics
