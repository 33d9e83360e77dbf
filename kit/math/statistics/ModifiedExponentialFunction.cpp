#include "kit/math/statistics/ModifiedExponentialFunction.h"

#include <cmath>
#include <stdexcept>

namespace Orvell::Statistics {

ModifiedExponentialFunction::ModifiedExponentialFunction(double a, double b, double c) : a(a), b(b), c(c) {
    if (a <= 0 || b <= 0 || c <= 0) throw std::invalid_argument("a, b, c must > 0");
}

double ModifiedExponentialFunction::Evaluate(double x) const {
    return c * std::exp(-a * std::pow(x, b));
}

}  // namespace Orvell::Statistics
