#pragma once
// One registered A/B test: its slot, its name (also the prefix of its stored value) and its values,
// the first of which is the default.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Orvell::HyperCasual {

class AbTestEntry {
public:
    AbTestEntry(int32_t index_, std::string prefix_, std::vector<std::string> values_)
        : index(index_), prefix(std::move(prefix_)), values(std::move(values_)) {}

    // An on/off test.
    static AbTestEntry CreateBool(int32_t index, std::string prefix) {
        return AbTestEntry(index, std::move(prefix), {"on", "off"});
    }

    int32_t index;
    std::string prefix;
    std::vector<std::string> values;
};

}  // namespace Orvell::HyperCasual
