#pragma once
// This game's A/B tests: which slot each test uses, its values (the first is the default), and the
// typed values the game reads in place of constants.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/services/AbTestsBase.h"

class AbTests : public Orvell::HyperCasual::AbTestsBase {
public:
    // The value of a name is its slot; several tests share a slot over the game's life.
    enum class Test : int32_t {
        DragReversed = 0,
        LevelIndexView = 0,
        InterstitialInterval = 0,
        DragSensitivity = 1,
        NoConnectionPause = 1,
        LevelComplete = 1,
        LevelMove = 1,
        LevelTable = 2,
        SoundVersion = 2,
        LockOnPoint = 3,
        ManualFire = 3,
        TapRotation = 4,
        MainUi = 4,
        FireOnUp = 5,
        NewItemScene = 5,
        Lighting = 5,
        Count = 6,
    };

    void FetchAssigned(Orvell::HyperCasual::SystemService& systemService) override;

    // Values that replace the assigned ones for this run only (QA and balance runs), by test name.
    // Each is logged when it is applied.
    using ForcedValue = std::pair<std::string, std::string>;
    void SetForcedValues(std::vector<ForcedValue> values) { forced_ = std::move(values); }
    // Every registered test with its values, in registration order.
    static std::vector<std::pair<std::string, std::vector<std::string>>> ListTests();
    // True when name is a registered test and value one of its values; else error says what is valid.
    static bool IsValidForcedValue(const std::string& name, const std::string& value, std::string& error);

    int InterstitialInterval() const { return interstitialInterval_; }
    bool DragReversed() const { return dragReversed_; }
    float DragSensitivity() const { return dragSensitivity_; }
    float TapRotation() const { return tapRotation_; }
    bool VibrationEnabled() const { return vibrationEnabled_; }
    int SoundVersion() const { return soundVersion_; }
    const std::string& LevelTableName() const { return levelTableName_; }
    int NoConnectionPauseTorrelanceSeconds() const { return noConnectionPauseTorrelanceSeconds_; }
    bool FireOnUp() const { return fireOnUp_; }
    bool LevelIndexViewEnabled() const { return levelIndexViewEnabled_; }
    bool LockOnPointEnabled() const { return lockOnPointEnabled_; }
    int MainUiVersion() const { return mainUiVersion_; }
    int NewItemSceneVersion() const { return newItemSceneVersion_; }
    int LevelCompleteVersion() const { return levelCompleteVersion_; }
    int LevelMoveVersion() const { return levelMoveVersion_; }
    // From LevelMove 19 on the player may move between levels (the HUD's level buttons, the
    // showroom's level controller).
    static constexpr int kLevelMoveFirstVersion = 19;
    static bool LevelMoveEnabled(int levelMoveVersion) { return levelMoveVersion >= kLevelMoveFirstVersion; }
    bool LevelMoveEnabled() const { return LevelMoveEnabled(levelMoveVersion_); }
    bool ManualFireEnabled() const { return manualFireEnabled_; }
    const std::string& LightingName() const { return lightingName_; }

protected:
    void OnCreateEntries() override;

private:
    void Set(std::string_view prefix, std::vector<std::string> values) {
        AbTestsBase::Set<Test>(prefix, std::move(values));
    }
    // The registered entry of a test; a name that was never registered is logged.
    const Orvell::HyperCasual::AbTestEntry* Lookup(std::string_view name) const;
    // The forced value of a test, or null.
    const std::string* Forced(std::string_view name) const;
    std::string StringValue(Orvell::HyperCasual::SystemService& s, std::string_view name) const;
    int IntValue(Orvell::HyperCasual::SystemService& s, std::string_view name) const;
    bool BoolValue(Orvell::HyperCasual::SystemService& s, std::string_view name) const;
    float FloatValue(Orvell::HyperCasual::SystemService& s, std::string_view name) const;

    std::vector<ForcedValue> forced_;

    int interstitialInterval_ = 0;
    bool dragReversed_ = false;
    float dragSensitivity_ = 0;
    float tapRotation_ = 0;
    bool vibrationEnabled_ = false;  // no test sets it
    int soundVersion_ = 0;
    std::string levelTableName_;
    int noConnectionPauseTorrelanceSeconds_ = 0;
    bool fireOnUp_ = false;
    bool levelIndexViewEnabled_ = false;
    bool lockOnPointEnabled_ = false;
    int mainUiVersion_ = 0;
    int newItemSceneVersion_ = 0;
    int levelCompleteVersion_ = 0;
    int levelMoveVersion_ = 0;
    bool manualFireEnabled_ = false;
    std::string lightingName_;
};

// Exact, case-sensitive name of a test.
bool TryParseEnumName(std::string_view name, AbTests::Test& out);
