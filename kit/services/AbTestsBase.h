#pragma once
// A game's A/B-test registry. The subclass registers its tests by the names of an enumeration whose
// values are the slots; the base turns the registrations into one active test per slot.
//
// Set<T>(name, values) needs, next to the enumeration, a function found by argument-dependent lookup:
//   bool TryParseEnumName(std::string_view name, T& out);   // exact, case-sensitive
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "kit/services/AbTestEntry.h"

namespace Orvell::HyperCasual {

class SystemService;

class AbTestsBase {
public:
    virtual ~AbTestsBase() = default;

    // Reads every test's value from the service into the subclass's properties.
    virtual void FetchAssigned(SystemService& systemService) = 0;

    // Registers afresh and returns one entry per slot (null for a slot without a test). The entries
    // stay valid until the next CreateEntries or the registry's end.
    std::vector<const AbTestEntry*> CreateEntries();

protected:
    virtual void OnCreateEntries() = 0;

    template <class T>
    void Set(std::string_view prefix, std::vector<std::string> values) {
        T member{};
        if (!TryParseEnumName(prefix, member)) {
            engine::Log::Exception("AbTestsBase.Set: \"" + std::string(prefix) + "\" is not a test name");
            return;
        }
        Add(static_cast<int32_t>(member), prefix, std::move(values));
    }

    // The registered test of that name, or null.
    const AbTestEntry* Entry(std::string_view prefix) const;
    // Every registered test, in registration order.
    const std::vector<std::unique_ptr<AbTestEntry>>& Entries() const { return entries_; }

private:
    void Add(int32_t index, std::string_view prefix, std::vector<std::string> values);
    std::vector<const AbTestEntry*> ExtractActiveEntries() const;

    std::vector<std::unique_ptr<AbTestEntry>> entries_;  // registration order
};

}  // namespace Orvell::HyperCasual
