#include "game/config/AbTests.h"

#include <cstdlib>
#include <utility>

#include "engine/core/Log.h"
#include "kit/services/SystemService.h"

namespace {

// The order here is the order ListTests reports. Count can be parsed like the rest, but no entry
// is set under that name, so ListTests leaves it out.
constexpr std::pair<std::string_view, AbTests::Test> kTestNames[] = {
    {"DragReversed", AbTests::Test::DragReversed},
    {"LevelIndexView", AbTests::Test::LevelIndexView},
    {"InterstitialInterval", AbTests::Test::InterstitialInterval},
    {"DragSensitivity", AbTests::Test::DragSensitivity},
    {"NoConnectionPause", AbTests::Test::NoConnectionPause},
    {"LevelComplete", AbTests::Test::LevelComplete},
    {"LevelMove", AbTests::Test::LevelMove},
    {"LevelTable", AbTests::Test::LevelTable},
    {"SoundVersion", AbTests::Test::SoundVersion},
    {"LockOnPoint", AbTests::Test::LockOnPoint},
    {"ManualFire", AbTests::Test::ManualFire},
    {"TapRotation", AbTests::Test::TapRotation},
    {"MainUi", AbTests::Test::MainUi},
    {"FireOnUp", AbTests::Test::FireOnUp},
    {"NewItemScene", AbTests::Test::NewItemScene},
    {"Lighting", AbTests::Test::Lighting},
    {"Count", AbTests::Test::Count},
};

}  // namespace

// The match is exact and case-sensitive; out is left untouched when nothing matches.
bool TryParseEnumName(std::string_view name, AbTests::Test& out) {
    for (const auto& [text, value] : kTestNames) {
        if (text == name) {
            out = value;
            return true;
        }
    }
    return false;
}

// Each name must be spelled as in kTestNames and FetchAssigned, since the entries are found by
// text. The values are the ones IsValidForcedValue accepts, so LevelMove takes "0" or "19" and
// nothing else.
void AbTests::OnCreateEntries() {
    Set("DragReversed", {"on"});
    Set("LevelIndexView", {"off"});
    Set("InterstitialInterval", {"30"});
    Set("NoConnectionPause", {"60"});
    Set("DragSensitivity", {"200"});
    Set("LevelComplete", {"0"});
    Set("LevelMove", {"0", "19"});
    Set("LevelTable", {"25", "27", "28"});
    Set("SoundVersion", {"0"});
    Set("ManualFire", {"off"});
    Set("LockOnPoint", {"off"});
    Set("TapRotation", {"0"});
    Set("MainUi", {"0", "13"});
    Set("FireOnUp", {"off"});
    Set("NewItemScene", {"13"});
    Set("Lighting", {"0", "28"});
}

// An unregistered name is reported through the log, and the result is then null.
const Orvell::HyperCasual::AbTestEntry* AbTests::Lookup(std::string_view name) const {
    const Orvell::HyperCasual::AbTestEntry* entry = Entry(name);
    if (!entry)
        engine::Log::Exception("AbTests.FetchAssigned: test \"" + std::string(name) + "\" is not registered");
    return entry;
}

void AbTests::FetchAssigned(Orvell::HyperCasual::SystemService& s) {
    for (const ForcedValue& f : forced_) engine::Log::Info("AbTests: " + f.first + " forced to " + f.second);
    interstitialInterval_ = IntValue(s, "InterstitialInterval");
    dragReversed_ = BoolValue(s, "DragReversed");
    dragSensitivity_ = FloatValue(s, "DragSensitivity");
    tapRotation_ = static_cast<float>(IntValue(s, "TapRotation")) * 0.01f;
    soundVersion_ = IntValue(s, "SoundVersion");
    levelTableName_ = StringValue(s, "LevelTable");
    noConnectionPauseTorrelanceSeconds_ = IntValue(s, "NoConnectionPause");
    fireOnUp_ = BoolValue(s, "FireOnUp");
    levelIndexViewEnabled_ = BoolValue(s, "LevelIndexView");
    lockOnPointEnabled_ = BoolValue(s, "LockOnPoint");
    mainUiVersion_ = IntValue(s, "MainUi");
    newItemSceneVersion_ = IntValue(s, "NewItemScene");
    levelCompleteVersion_ = IntValue(s, "LevelComplete");
    levelMoveVersion_ = IntValue(s, "LevelMove");
    manualFireEnabled_ = BoolValue(s, "ManualFire");
    lightingName_ = StringValue(s, "Lighting");
    // The listing at creation names the tests; this line says what this install plays.
    std::string drawn = "AbTests: values";
    for (const auto& e : Entries())
        if (e->values.size() >= 2) drawn += " " + e->prefix + "=" + StringValue(s, e->prefix);
    engine::Log::Info(drawn);
}

// The first match wins if a name was forced twice. The pointer refers into forced_, so don't hold
// it while that list changes.
const std::string* AbTests::Forced(std::string_view name) const {
    for (const ForcedValue& f : forced_)
        if (f.first == name) return &f.second;
    return nullptr;
}

// A forced value returns before Lookup, so it works even for a test without an entry and the
// service is not asked.
std::string AbTests::StringValue(Orvell::HyperCasual::SystemService& s, std::string_view name) const {
    if (const std::string* v = Forced(name)) return *v;
    return s.GetTestGroupStringValue(Lookup(name));
}

int AbTests::IntValue(Orvell::HyperCasual::SystemService& s, std::string_view name) const {
    // Text without a leading number gives 0, and "12abc" gives 12, with no error raised here.
    if (const std::string* v = Forced(name)) return std::atoi(v->c_str());
    return s.GetTestGroupIntValue(Lookup(name));
}

bool AbTests::BoolValue(Orvell::HyperCasual::SystemService& s, std::string_view name) const {
    // Only the exact text "on" is true; "off", "ON" and "1" are all false.
    if (const std::string* v = Forced(name)) return *v == "on";
    return s.GetTestGroupBoolValue(Lookup(name));
}

float AbTests::FloatValue(Orvell::HyperCasual::SystemService& s, std::string_view name) const {
    if (const std::string* v = Forced(name)) return static_cast<float>(std::atof(v->c_str()));
    return s.GetTestGroupFloatValue(Lookup(name));
}

// Builds a fresh registry, so the result depends on neither forced nor assigned values. The value
// lists are copied out because that registry is destroyed on return.
std::vector<std::pair<std::string, std::vector<std::string>>> AbTests::ListTests() {
    AbTests registry;
    registry.CreateEntries();
    std::vector<std::pair<std::string, std::vector<std::string>>> tests;
    for (const auto& [text, value] : kTestNames) {
        (void)value;
        if (const Orvell::HyperCasual::AbTestEntry* e = registry.Entry(text))
            tests.emplace_back(std::string(text), e->values);
    }
    return tests;
}

// Values are compared as text, so "00" does not match "0". Forcing MainUi to "5" fails with
// "valid: 0, 13" in the message. On success error is not written.
bool AbTests::IsValidForcedValue(const std::string& name, const std::string& value, std::string& error) {
    const auto tests = ListTests();
    std::string names;
    for (const auto& [test, values] : tests) {
        if (test == name) {
            std::string valid;
            for (const std::string& v : values) {
                if (v == value) return true;
                valid += (valid.empty() ? "" : ", ") + v;
            }
            error = "A/B test " + name + " has no value '" + value + "'; valid: " + valid;
            return false;
        }
        // Complete only when the loop ends without a match, which is the one case that uses it.
        names += (names.empty() ? "" : ", ") + test;
    }
    error = "no A/B test named '" + name + "'; valid: " + names;
    return false;
}
