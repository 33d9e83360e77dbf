#include "game/config/AbTests.h"

#include <utility>

#include "engine/core/Log.h"
#include "kit/services/SystemService.h"

namespace {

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

bool TryParseEnumName(std::string_view name, AbTests::Test& out) {
    for (const auto& [text, value] : kTestNames) {
        if (text == name) {
            out = value;
            return true;
        }
    }
    return false;
}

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

const Orvell::HyperCasual::AbTestEntry* AbTests::Lookup(std::string_view name) const {
    const Orvell::HyperCasual::AbTestEntry* entry = Entry(name);
    if (!entry)
        engine::Log::Exception("AbTests.FetchAssigned: test \"" + std::string(name) + "\" is not registered");
    return entry;
}

void AbTests::FetchAssigned(Orvell::HyperCasual::SystemService& s) {
    interstitialInterval_ = s.GetTestGroupIntValue(Lookup("InterstitialInterval"));
    dragReversed_ = s.GetTestGroupBoolValue(Lookup("DragReversed"));
    dragSensitivity_ = s.GetTestGroupFloatValue(Lookup("DragSensitivity"));
    tapRotation_ = static_cast<float>(s.GetTestGroupIntValue(Lookup("TapRotation"))) * 0.01f;
    soundVersion_ = s.GetTestGroupIntValue(Lookup("SoundVersion"));
    levelTableName_ = s.GetTestGroupStringValue(Lookup("LevelTable"));
    noConnectionPauseTorrelanceSeconds_ = s.GetTestGroupIntValue(Lookup("NoConnectionPause"));
    fireOnUp_ = s.GetTestGroupBoolValue(Lookup("FireOnUp"));
    levelIndexViewEnabled_ = s.GetTestGroupBoolValue(Lookup("LevelIndexView"));
    lockOnPointEnabled_ = s.GetTestGroupBoolValue(Lookup("LockOnPoint"));
    mainUiVersion_ = s.GetTestGroupIntValue(Lookup("MainUi"));
    newItemSceneVersion_ = s.GetTestGroupIntValue(Lookup("NewItemScene"));
    levelCompleteVersion_ = s.GetTestGroupIntValue(Lookup("LevelComplete"));
    levelMoveVersion_ = s.GetTestGroupIntValue(Lookup("LevelMove"));
    manualFireEnabled_ = s.GetTestGroupBoolValue(Lookup("ManualFire"));
    lightingName_ = s.GetTestGroupStringValue(Lookup("Lighting"));
}
