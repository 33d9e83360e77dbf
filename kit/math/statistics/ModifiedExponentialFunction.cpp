/*
 * Checks the parameters once, at construction, then evaluates the curve directly; at x = 0 the
 * power vanishes and the result is c.
 */
#include "kit/math/statistics/ModifiedExponentialFunction.h"

#include <cmath>
#include <stdexcept>

namespace Orvell::Statistics {

ModifiedExponentialFunction::ModifiedExponentialFunction(double a_, double b_, double c_)
    : a(a_), b(b_), c(c_) {
    if (a_ <= 0 || b_ <= 0 || c_ <= 0) throw std::invalid_argument("a, b, c must > 0");
}

double ModifiedExponentialFunction::Evaluate(double x) const {
    return c * std::exp(-a * std::pow(x, b));
}

}  // namespace Orvell::Statistics
