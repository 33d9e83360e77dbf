/*
 * Turns a game's test registrations into a table indexed by slot. CreateEntries lets the subclass
 * register through Set, which ends in Add, and then ExtractActiveEntries settles which entry holds
 * each slot. The table points into the entries owned here.
 */
#include "kit/services/AbTestsBase.h"

#include <algorithm>

namespace Orvell::HyperCasual {

namespace {
constexpr int32_t kMaxSlots = 100;
}

std::vector<const AbTestEntry*> AbTestsBase::CreateEntries() {
    // Without this, a repeated call would report the same names as registered twice.
    entries_.clear();
    OnCreateEntries();
    return ExtractActiveEntries();
}

const AbTestEntry* AbTestsBase::Entry(std::string_view prefix) const {
    for (const auto& e : entries_)
        if (e->prefix == prefix) return e.get();
    return nullptr;
}

void AbTestsBase::Add(int32_t index, std::string_view prefix, std::vector<std::string> values) {
    // The first registration of a name wins; a later one is logged and dropped.
    if (Entry(prefix)) {
        engine::Log::Exception("AbTestsBase.Set: \"" + std::string(prefix) + "\" is registered twice");
        return;
    }
    entries_.push_back(std::make_unique<AbTestEntry>(index, std::string(prefix), std::move(values)));
}

std::vector<const AbTestEntry*> AbTestsBase::ExtractActiveEntries() const {
    int32_t maxIndex = -1;
    for (const auto& e : entries_) maxIndex = std::max(maxIndex, e->index);
    // One index of 100 or more empties the whole table, since the size becomes 0 and the loop
    // below then skips all entries.
    if (maxIndex >= kMaxSlots) {
        engine::Log::Exception("AB Test index over 100. BUG!");
        maxIndex = -1;
    }
    std::vector<const AbTestEntry*> active(static_cast<size_t>(maxIndex + 1), nullptr);
    for (const auto& e : entries_) {
        if (e->index < 0 || e->index >= static_cast<int32_t>(active.size())) continue;
        const AbTestEntry*& current = active[static_cast<size_t>(e->index)];
        // An entry with fewer than two values has nothing to choose between and gives way to a
        // later one: {"off"} followed by {"on", "off"} leaves the second. Between two real tests
        // the earlier stays and the clash is logged.
        if (!current || current->values.size() < 2) {
            current = e.get();
        } else if (e->values.size() >= 2) {
            engine::Log::Exception("AB Test Index Duplication: " + std::to_string(e->index) + ": " +
                                   current->prefix + " and " + e->prefix +
                                   " values:" + std::to_string(e->values.size()));
        }
    }
    std::string listing = "[Active AB Tests]";
    for (size_t i = 0; i < active.size(); ++i)
        listing += "\n" + std::to_string(i) + "\t" + (active[i] ? active[i]->prefix : std::string());
    engine::Log::Info(listing);
    return active;
}

}  // namespace Orvell::HyperCasual
