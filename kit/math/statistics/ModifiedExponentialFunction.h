#pragma once
// c * exp(-a * x^b), a curve for fitting decays.
#include "kit/math/statistics/IFunction.h"

namespace Orvell::Statistics {

class ModifiedExponentialFunction : public IFunction {
public:
    double a;
    double b;
    double c;

    // Throws std::invalid_argument("a, b, c must > 0") unless all three are positive.
    ModifiedExponentialFunction(double a, double b, double c);

    double Evaluate(double x) const override;
};

}  // namespace Orvell::Statistics
