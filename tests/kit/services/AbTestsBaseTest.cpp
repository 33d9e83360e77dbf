// Registration and slot resolution of the A/B-test registry, and the typed lookups.
#include <gtest/gtest.h>

#include "kit/services/AbTestsBase.h"
#include "tests/kit/services/ServicesHarness.h"

namespace services_test {
namespace {

// The number of a name is the slot its test competes for, so A, B and C contend for slot 0 and D
// and E for slot 1. Huge and Negative lie outside the usable range.
enum class Probe : int32_t { A = 0, B = 0, C = 0, D = 1, E = 1, Huge = 100, Negative = -1 };
// Sits in the same namespace as Probe, where a template can find it by argument-dependent lookup.
// The comparison is case-sensitive, and out is left untouched when no name matches.
bool TryParseEnumName(std::string_view name, Probe& out) {
    static const std::pair<std::string_view, Probe> names[] = {{"A", Probe::A},
                                                               {"B", Probe::B},
                                                               {"C", Probe::C},
                                                               {"D", Probe::D},
                                                               {"E", Probe::E},
                                                               {"Huge", Probe::Huge},
                                                               {"Negative", Probe::Negative}};
    for (auto& [n, v] : names)
        if (n == name) {
            out = v;
            return true;
        }
    return false;
}

using Registration = std::pair<std::string, std::vector<std::string>>;

// A registry whose tests come from a list, so each case can state its own registrations. Their
// order is kept, since it decides who wins a slot.
class ProbeTests : public AbTestsBase {
public:
    explicit ProbeTests(std::vector<Registration> r) : registrations(std::move(r)) {}
    void FetchAssigned(SystemService&) override {}
    void OnCreateEntries() override {
        for (auto& [name, values] : registrations) Set<Probe>(name, values);
    }
    using AbTestsBase::Entry;
    // Read but not used up, so CreateEntries can be called again on the same object.
    std::vector<Registration> registrations;
};

// Turns the active list into text for comparison. The position is the slot, and an empty slot
// shows as "-".
std::vector<std::string> Prefixes(const std::vector<const AbTestEntry*>& active) {
    std::vector<std::string> out;
    for (auto* e : active) out.push_back(e ? e->prefix : "-");
    return out;
}

TEST(AbTestsBaseTest, SlotResolution) {
    struct Case {
        const char* what;
        std::vector<Registration> registrations;
        std::vector<std::string> active;
        bool duplication;
    };
    const Case cases[] = {
        {"the last single-valued test wins", {{"A", {"1"}}, {"B", {"2"}}}, {"B"}, false},
        {"a multi-valued test wins over later single ones", {{"A", {"1", "2"}}, {"B", {"3"}}}, {"A"}, false},
        {"a multi-valued test wins over earlier single ones",
         {{"A", {"1"}}, {"B", {"3", "4"}}, {"C", {"5"}}},
         {"B"},
         false},
        {"two multi-valued tests: the first stays", {{"A", {"1", "2"}}, {"B", {"3", "4"}}}, {"A"}, true},
        {"an empty slot stays null", {{"D", {"1"}}}, {"-", "D"}, false},
        {"a negative slot is skipped", {{"Negative", {"1"}}, {"E", {"x"}}}, {"-", "E"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh capture for each row, so that a duplication logged by one case is not found in
        // the next.
        engine::LogCapture log;
        ProbeTests tests(c.registrations);
        EXPECT_EQ(Prefixes(tests.CreateEntries()), c.active);
        // Two multi-valued tests in one slot are a conflict that is logged, while a single-valued
        // test gives way silently. The message carries the slot, both names and the number of
        // values.
        EXPECT_EQ(log.Contains(engine::LogType::Exception, "AB Test Index Duplication: 0: A and B values:2"),
                  c.duplication);
    }
}

TEST(AbTestsBaseTest, ListingNamesEverySlot) {
    engine::LogCapture log;
    ProbeTests tests(std::vector<Registration>{{"D", {"1"}}});
    tests.CreateEntries();
    // One line per slot: the number, a tab and the prefix. Slot 0 has no test, so nothing follows
    // its tab.
    EXPECT_TRUE(log.Contains(engine::LogType::Log, "[Active AB Tests]\n0\t\n1\tD"));
}

TEST(AbTestsBaseTest, BadRegistrationsAreLoggedAndSkipped) {
    engine::LogCapture log;
    ProbeTests tests(
        std::vector<Registration>{{"A", {"1"}}, {"Nope", {"2"}}, {"a", {"3"}}, {"A", {"4", "5"}}});
    auto active = tests.CreateEntries();
    // One each for "Nope", which is no name of Probe, for "a", which differs in case, and for the
    // second "A", whose prefix is already taken.
    EXPECT_EQ(log.Count(engine::LogType::Exception), 3);
    ASSERT_EQ(active.size(), 1u);
    ASSERT_NE(active[0], nullptr);
    EXPECT_EQ(active[0]->values, (std::vector<std::string>{"1"}));  // the first "A" kept
    EXPECT_EQ(tests.Entry("Nope"), nullptr);
}

TEST(AbTestsBaseTest, SlotOver100MeansNoActiveTests) {
    engine::LogCapture log;
    ProbeTests tests(std::vector<Registration>{{"A", {"1"}}, {"Huge", {"1"}}});
    // Huge has the number 100, so slot 100 itself is already refused. A single such test empties
    // the whole list, including A in its valid slot 0.
    EXPECT_TRUE(tests.CreateEntries().empty());
    EXPECT_TRUE(log.Contains(engine::LogType::Exception, "AB Test index over 100. BUG!"));

    // Nothing is drawn, yet the assignment counts as done.
    ServicesHarness h;
    auto entries = tests.CreateEntries();
    h.Start(entries);
    EXPECT_TRUE(h.service->GetSaveData().testGroupAssigned);
    EXPECT_TRUE(h.service->GetSaveData().testGroupValues.empty());
}

TEST(AbTestsBaseTest, EntryWithoutValuesIsLoggedAndItsSlotPaddedByTheNext) {
    ServicesHarness h;
    // A takes slot 0 but offers nothing to draw. D has one value, so its draw has a certain
    // result.
    ProbeTests tests(std::vector<Registration>{{"A", {}}, {"D", {"d"}}});
    auto entries = tests.CreateEntries();
    h.Start(entries);
    EXPECT_TRUE(h.log.Contains(engine::LogType::Error,
                               "SystemService.InitializeAbTest(): Entry has no value. index=0 prefix=A"));
    // The stored list is indexed by slot, so slot 0 needs an empty string for D to land at index
    // 1. A drawn value is stored as prefix, underscore, value.
    EXPECT_EQ(h.service->GetSaveData().testGroupValues, (std::vector<std::string>{"", "D_d"}));
}

// Starts the service from a saved record that is already assigned, so the lookups read known
// values and not drawn ones. The record has to be stored before Start.
struct LookupFixture : ::testing::Test {
    void SetUp() override {
        h.StoreRecord(
            R"({"testGroupAssigned":true,"testGroupValues":["T_ON","T_Off","T_yes","T_12","T_1.5","T_x","T_"]})");
        h.Start();
    }
    ServicesHarness h;
};

TEST_F(LookupFixture, ConvertersReadOnOffInAnyCaseAndNumbersOrFallBack) {
    SystemService& s = *h.service;
    struct Case {
        int slot;
        bool boolIfTrue, boolIfFalse;
        int integer;
        float real;
    };
    // Each slot is asked for a bool twice, with opposite defaults: equal answers mean the value
    // was parsed, different ones that the default came back. So "12" is no bool, and "1.5" is a
    // float but no int.
    const Case cases[] = {
        {0, true, true, -1, -1},     // ON
        {1, false, false, -1, -1},   // Off
        {2, true, false, -1, -1},    // yes: the default
        {3, true, false, 12, 12},    // 12
        {4, true, false, -1, 1.5f},  // 1.5
        {5, true, false, -1, -1},    // x
        {6, true, false, -1, -1},    // empty value
        {7, true, false, -1, -1},    // past the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(s.GetTestGroupBoolValue(c.slot, "T", true), c.boolIfTrue);
        EXPECT_EQ(s.GetTestGroupBoolValue(c.slot, "T", false), c.boolIfFalse);
        EXPECT_EQ(s.GetTestGroupIntValue(c.slot, "T", -1), c.integer);
        EXPECT_EQ(s.GetTestGroupFloatValue(c.slot, "T", -1), c.real);
    }
}

TEST_F(LookupFixture, ForeignPrefixAndMissingSlotsGiveTheAskingTestsDefault) {
    SystemService& s = *h.service;
    EXPECT_EQ(s.GetTestGroupRawValue(0), "T_ON");
    EXPECT_EQ(s.GetTestGroupRawValue(7), std::nullopt);
    EXPECT_EQ(s.GetTestGroupRawValue(-1), std::nullopt);
    // Slot 3 holds "T_12". It does not start with "U_", so a test with the prefix U gets its own
    // default and never another test's value.
    EXPECT_EQ(s.GetTestGroupStringValue(3, "U", "dflt"), "dflt");
    EXPECT_EQ(s.GetTestGroupStringValue(3, "T", "dflt"), "12");
    EXPECT_EQ(s.GetTestGroupStringValue(3, "", "dflt"), "dflt");  // "_" must follow the prefix

    // Entry-only forms fall back to the first value before converting; the (entry, default) forms do not.
    AbTestEntry foreign(3, "U", {"on", "off"});
    EXPECT_FALSE(s.HasTestGroupValue(foreign));
    EXPECT_EQ(s.GetTestGroupStringValue(&foreign), "on");
    EXPECT_TRUE(s.GetTestGroupBoolValue(&foreign));
    EXPECT_FALSE(s.GetTestGroupBoolValue(&foreign, false));
    // The prefix matches, so the stored 12 is used and the entry's own "0" is ignored.
    AbTestEntry own(3, "T", {"0"});
    EXPECT_TRUE(s.HasTestGroupValue(own));
    EXPECT_EQ(s.GetTestGroupIntValue(&own), 12);
    EXPECT_EQ(s.GetTestGroupFloatValue(&own), 12.0f);
    // Slot 5 holds "T_x". The prefix matches, so "x" is what gets converted and the entry's "7" is
    // not tried. The failed conversion gives 0, or the default of 9 when one is passed.
    AbTestEntry unparsable(5, "T", {"7"});
    EXPECT_EQ(s.GetTestGroupIntValue(&unparsable), 0);
    EXPECT_EQ(s.GetTestGroupIntValue(&unparsable, 9), 9);

    // A null entry: the given default (or nothing).
    EXPECT_EQ(s.GetTestGroupStringValue(nullptr, "d"), "d");
    EXPECT_EQ(s.GetTestGroupIntValue(nullptr, 4), 4);
    EXPECT_TRUE(s.GetTestGroupBoolValue(nullptr, true));
    EXPECT_EQ(s.GetTestGroupFloatValue(nullptr, 2.0f), 2.0f);
}

}  // namespace
}  // namespace services_test
