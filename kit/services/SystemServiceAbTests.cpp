// A/B groups: the draw on first start, the slot lookups and the value converters.
#include <cctype>
#include <charconv>

#include "engine/core/NumberText.h"
#include "engine/core/Random.h"
#include "kit/services/SystemService.h"

namespace Orvell::HyperCasual {

namespace {

// Returns a view into the caller's text, so that text must outlive the result. The casts to
// unsigned char are needed because isspace is undefined for negative char values.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Surrounding white space and a leading '+' are allowed, as number texts usually are.
std::string_view NumberText(std::string_view s) {
    // Trimmed first, so that the sign is found behind leading spaces: " +42 " becomes "42".
    s = Trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    return s;
}

}  // namespace

// Marks the record as assigned even when some entries were skipped, so ManualStart does not draw
// again on the next start. Entries must come in ascending index order without repeats, because
// each value is appended to the list.
void SystemService::InitializeAbTests(std::span<const AbTestEntry* const> entries) {
    for (const AbTestEntry* entry : entries) InitializeAbTest(entry);
    saveData_.testGroupAssigned = true;
    Save();
}

void SystemService::InitializeAbTest(const AbTestEntry* entry) {
    if (!entry) return;  // the next entry pads its slot
    if (entry->values.empty()) {
        engine::Log::Error("SystemService.InitializeAbTest(): Entry has no value. index=" +
                           std::to_string(entry->index) + " prefix=" + entry->prefix);
        return;
    }
    // Slots skipped so far are filled with empty strings, so that the value lands at its own
    // index: with an empty list and index 2, slots 0 and 1 become "" and the value goes to slot 2.
    auto& list = saveData_.testGroupValues;
    while (static_cast<int64_t>(list.size()) < entry->index) list.emplace_back();
    // The result is used directly as an index, so this relies on Range leaving out its upper
    // bound.
    int drawn = engine::Random::Range(0, static_cast<int>(entry->values.size()));
    list.push_back(entry->prefix + "_" + entry->values[static_cast<size_t>(drawn)]);
}

std::optional<std::string> SystemService::GetTestGroupRawValue(int index) const {
    const auto& list = saveData_.testGroupValues;
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return std::nullopt;
    return list[static_cast<size_t>(index)];
}

// Splits a stored "prefix_value" text. On false the value is empty, and the callers then use their
// own fallback.
bool SystemService::TryGetTestGroupStringValue(std::string& value, int index, std::string_view prefix) const {
    value.clear();
    std::optional<std::string> raw = GetTestGroupRawValue(index);
    if (!raw) return false;
    std::string_view stored = *raw;
    // The length test comes first, so the character after the prefix exists when it is read. With
    // prefix "speed", "speed_fast" gives "fast", while "speedy_fast" fails at the "y". A padded
    // empty slot fails on length, even for an empty prefix.
    if (stored.size() <= prefix.size() || stored.substr(0, prefix.size()) != prefix ||
        stored[prefix.size()] != '_')
        return false;
    value = std::string(stored.substr(prefix.size() + 1));
    return true;
}

bool SystemService::HasTestGroupValue(const AbTestEntry& entry) const {
    std::string value;
    return TryGetTestGroupStringValue(value, entry.index, entry.prefix);
}

std::string SystemService::GetTestGroupStringValue(int index, std::string_view prefix,
                                                   std::string_view defaultValue) const {
    std::string value;
    return TryGetTestGroupStringValue(value, index, prefix) ? value : std::string(defaultValue);
}

// The fallback is the entry's first value, not a drawn one, so an entry that was never assigned
// behaves the same on each call.
std::string SystemService::GetTestGroupStringValue(const AbTestEntry* entry) const {
    if (!entry) return {};
    std::string value;
    if (TryGetTestGroupStringValue(value, entry->index, entry->prefix)) return value;
    return entry->values.empty() ? std::string() : entry->values.front();
}

std::string SystemService::GetTestGroupStringValue(const AbTestEntry* entry,
                                                   std::string_view defaultValue) const {
    if (!entry) return std::string(defaultValue);
    return GetTestGroupStringValue(entry->index, entry->prefix, defaultValue);
}

bool SystemService::GetTestGroupBoolValue(int index, std::string_view prefix, bool defaultValue) const {
    std::string value;
    return TryGetTestGroupStringValue(value, index, prefix) ? ToBool(value, defaultValue) : defaultValue;
}

// The fallback is converted too: with nothing stored and a first value of "on" the result is true.
// Stored text that is neither on nor off gives false, without trying the first value.
bool SystemService::GetTestGroupBoolValue(const AbTestEntry* entry) const {
    return ToBool(GetTestGroupStringValue(entry), false);
}

bool SystemService::GetTestGroupBoolValue(const AbTestEntry* entry, bool defaultValue) const {
    if (!entry) return defaultValue;
    return GetTestGroupBoolValue(entry->index, entry->prefix, defaultValue);
}

int SystemService::GetTestGroupIntValue(int index, std::string_view prefix, int defaultValue) const {
    std::string value;
    return TryGetTestGroupStringValue(value, index, prefix) ? ToInt(value, defaultValue) : defaultValue;
}

// With values "10" and "20" and nothing stored this gives 10; stored text that is no whole number
// gives 0, not 10.
int SystemService::GetTestGroupIntValue(const AbTestEntry* entry) const {
    return ToInt(GetTestGroupStringValue(entry), 0);
}

int SystemService::GetTestGroupIntValue(const AbTestEntry* entry, int defaultValue) const {
    if (!entry) return defaultValue;
    return GetTestGroupIntValue(entry->index, entry->prefix, defaultValue);
}

float SystemService::GetTestGroupFloatValue(int index, std::string_view prefix, float defaultValue) const {
    std::string value;
    return TryGetTestGroupStringValue(value, index, prefix) ? ToFloat(value, defaultValue) : defaultValue;
}

float SystemService::GetTestGroupFloatValue(const AbTestEntry* entry) const {
    return ToFloat(GetTestGroupStringValue(entry), 0.0f);
}

float SystemService::GetTestGroupFloatValue(const AbTestEntry* entry, float defaultValue) const {
    if (!entry) return defaultValue;
    return GetTestGroupFloatValue(entry->index, entry->prefix, defaultValue);
}

// Knows only "on" and "off", in any letter case; other words, "true" and "1" among them, give the
// default.
bool SystemService::ToBool(std::string_view value, bool defaultValue) {
    if (value.empty()) return defaultValue;
    std::string lower(value);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "on") return true;
    if (lower == "off") return false;
    return defaultValue;
}

// The whole text must be one number in range: "42" gives 42, while "12px", "3.5" and "99999999999"
// give the default. NumberText is needed first because from_chars accepts neither leading spaces
// nor a plus sign.
int SystemService::ToInt(std::string_view value, int defaultValue) {
    std::string_view s = NumberText(value);
    if (s.empty()) return defaultValue;
    int32_t result = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), result);
    return ec == std::errc() && end == s.data() + s.size() ? result : defaultValue;
}

float SystemService::ToFloat(std::string_view value, float defaultValue) {
    std::string_view s = NumberText(value);
    if (s.empty()) return defaultValue;
    float result = 0;
    // Qualified with engine, since the plain name means the helper at the top. As in ToInt, text
    // left over after the number gives the default.
    auto [end, ec] = engine::NumberText::FromChars(s.data(), s.data() + s.size(), result);
    return ec == std::errc() && end == s.data() + s.size() ? result : defaultValue;
}

}  // namespace Orvell::HyperCasual
