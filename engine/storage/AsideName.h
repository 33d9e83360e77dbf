#pragma once
// Names for damaged files and records kept aside: "<what>.corrupt-<UTC stamp>", numbered when taken.
#include <string>

namespace engine {

// Now in UTC, as "20270102T053000Z".
std::string UtcStamp();

// base, or base-2, base-3, ...: the first name taken(name) says is free.
template <class Taken>
std::string FirstFreeName(const std::string& base, Taken taken) {
    std::string name = base;
    for (int n = 2; taken(name); ++n) name = base + "-" + std::to_string(n);
    return name;
}

}  // namespace engine
