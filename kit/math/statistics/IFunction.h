#pragma once
// A real function of one variable, such as a probability density.

namespace Orvell::Statistics {

class IFunction {
public:
    virtual ~IFunction() = default;
    virtual double Evaluate(double x) const = 0;
};

}  // namespace Orvell::Statistics
