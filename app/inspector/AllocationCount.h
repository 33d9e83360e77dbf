#pragma once
// Heap allocations of the whole program since start (the executable counts them in its operator
// new), for the inspector's frame panel.
#include <cstdint>

namespace inspector {
int64_t AllocationCount();
}  // namespace inspector
