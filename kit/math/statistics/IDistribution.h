#pragma once
// Something that draws samples from a generator.
#include "kit/math/statistics/Rand64.h"

namespace Orvell::Statistics {

class IDistribution {
public:
    virtual ~IDistribution() = default;
    virtual double Sample(Rand64& random) const = 0;
};

}  // namespace Orvell::Statistics
