// Start-up: the record, the first start, the draw of A/B groups, the unreadable record.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "kit/services/AbTestsBase.h"
#include "tests/kit/services/ServicesHarness.h"

namespace services_test {
namespace {

// Starts the service on missing, complete, partial and unreadable records and checks what the
// start leaves in memory, in the store, in the log and in analytics. Records, fakes, paths and A/B
// entries are set before Start, because the start reads them. Events are looked at after
// RecordEvents and further frames, which let the start routine and the delayed reports run. Slot
// and ThreeTests supply the tests for the group draw, and a stored testGroupAssigned of true
// prevents that draw.
enum class Slot : int32_t { Alpha = 0, Beta = 1, Gamma = 3 };
// Matches the exact spelling and gives the slot number, so "Gamma" becomes 3. For an unknown name
// it returns false and leaves out as it was.
bool TryParseEnumName(std::string_view name, Slot& out) {
    if (name == "Alpha")
        out = Slot::Alpha;
    else if (name == "Beta")
        out = Slot::Beta;
    else if (name == "Gamma")
        out = Slot::Gamma;
    else
        return false;
    return true;
}

// Three active tests on slots 0, 1 and 3 (slot 2 has none).
class ThreeTests : public AbTestsBase {
public:
    // Empty because these tests look at the stored group values directly.
    void FetchAssigned(SystemService&) override {}
    void OnCreateEntries() override {
        // A single value makes the draw for this slot certain, so the test can compare it exactly.
        // The other two slots have several values and are checked more loosely.
        Set<Slot>("Alpha", {"a"});
        Set<Slot>("Beta", {"x", "y"});
        Set<Slot>("Gamma", {"1", "2", "3"});
    }
};

TEST(SystemServiceStartTest, FirstStartCreatesTheRecordDrawsGroupsAndReportsTheInstall) {
    ServicesHarness h;
    ThreeTests tests;
    auto entries = tests.CreateEntries();
    // Taken before Start as the reference point for the install time checked at the end.
    auto before = std::chrono::system_clock::now();
    h.Start(entries);
    h.RecordEvents();

    EXPECT_EQ(h.targetFrameRate, 60);
    EXPECT_TRUE(h.log.Contains("SystemService.ManualStart: refreshRate=60"));
    const auto& data = h.service->GetSaveData();
    EXPECT_FALSE(data.firstOpenTime.empty());
    // A fresh record starts with vibration on, while a loaded record that lacks the key has it
    // off.
    EXPECT_TRUE(data.vibrationEnabled);
    EXPECT_EQ(data.msaa, 1);
    EXPECT_EQ(data.renderDpi, 250);

    // The draw saved the record: slot 2 padded, one value per active slot.
    auto stored = h.StoredRecord();
    EXPECT_TRUE(stored["testGroupAssigned"].get<bool>());
    // The list is indexed by slot number, so the highest slot, 3, requires four entries although
    // just three tests exist. Without the padding Gamma would land on index 2.
    ASSERT_EQ(stored["testGroupValues"].size(), 4u);
    EXPECT_EQ(stored["testGroupValues"][0], "Alpha_a");
    std::string beta = stored["testGroupValues"][1];
    // The draw is random, so either group is right. The text is the test's name, an underscore and
    // the value.
    EXPECT_TRUE(beta == "Beta_x" || beta == "Beta_y") << beta;
    EXPECT_EQ(stored["testGroupValues"][2], "");
    std::string gamma = stored["testGroupValues"][3];
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(gamma.rfind("Gamma_", 0), 0u) << gamma;

    // Record keys in declared order.
    std::vector<std::string> keys;
    // The order can be checked just because the parsed record keeps it. The default nlohmann::json
    // object would sort its keys by name.
    for (auto& [k, v] : stored.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"totalPlayTime", "vibrationEnabled", "soundEnabled",
                                              "testGroupAssigned", "reviewRequested", "testGroupValues",
                                              "renderDpi", "msaa", "shadowCascadeEnabled", "firstOpenTime",
                                              "userData", "prevFps", "prevRenderDpi"}));

    // ov_first_open with the install time: the oldest of the install folders, in whole seconds.
    h.Frame();
    const Analytics::Event* open = nullptr;
    // The parameter is part of the match, so an ov_first_open event without an install time is not
    // taken for the report.
    for (const auto& e : h.cloud.events)
        if (e.CustomName() == "ov_first_open" && FindParam(e, "install_time")) open = &e;
    ASSERT_NE(open, nullptr);
    const Analytics::Param* install = FindParam(*open, "install_time");
    EXPECT_EQ(install->ValueType(), Analytics::ValueType::Int);
    // The value is in microseconds, so whole seconds leave no remainder when divided by 1000000.
    EXPECT_EQ(install->IntValue() % 1000000, 0);
    // The lower bound lies 60 seconds before the reference time, because the harness made its
    // folders before that time was taken. Adding 120000000 below puts the upper bound 60 seconds
    // after it.
    int64_t beforeUs =
        std::chrono::duration_cast<std::chrono::seconds>(before.time_since_epoch()).count() * 1000000 -
        60000000;
    EXPECT_GT(install->IntValue(), beforeUs);
    EXPECT_LT(install->IntValue(), beforeUs + 120000000);
    EXPECT_TRUE(h.log.Contains("GetDirectoryCreateTimestamp : "));
}

TEST(SystemServiceStartTest, InstallTimeWithoutAnyFolderIsTheLargestValue) {
    ServicesHarness h;
    h.context.dataPath = h.dir.Path() / "missing" / "a";
    h.context.streamingAssetsPath = h.dir.Path() / "missing" / "b";
    h.Start();
    auto& cloud = h.RecordEvents();
    h.Frame();
    const Analytics::Event* open = nullptr;
    for (const auto& e : cloud.events)
        if (FindParam(e, "install_time")) open = &e;
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(FindParam(*open, "install_time")->IntValue(), std::numeric_limits<int64_t>::max());
}

TEST(SystemServiceStartTest, SecondStartDrawsNothingAndKeepsTheStoredGroups) {
    ServicesHarness h;
    // "Old_1" belongs to none of the values of ThreeTests. Its survival shows that stored groups
    // are not checked against the current tests.
    h.StoreRecord(
        R"({"testGroupAssigned":true,"testGroupValues":["Old_1","Beta_q"],"renderDpi":300,"msaa":2})");
    ThreeTests tests;
    auto entries = tests.CreateEntries();
    h.Start(entries);
    auto& cloud = h.RecordEvents();
    h.Frame();

    // The list also keeps its length of two and is not padded to the four slots that a draw would
    // fill.
    EXPECT_EQ(h.service->GetSaveData().testGroupValues, (std::vector<std::string>{"Old_1", "Beta_q"}));
    // "Beta_q" without its "Beta_" prefix is "q". The last argument "d" is the fallback, so
    // getting "q" proves that the stored value was used.
    EXPECT_EQ(h.service->GetTestGroupStringValue(1, "Beta", "d"), "q");
    for (const auto& e : cloud.events) EXPECT_EQ(FindParam(e, "install_time"), nullptr) << e.CustomName();
    // The stored record has no such key, and a later start does not fill it in, since that would
    // pass for a first open.
    EXPECT_TRUE(h.service->GetSaveData().firstOpenTime.empty());
}

TEST(SystemServiceStartTest, LoadedRecordKeepsZeroForMissingKeysAndIsRepaired) {
    ServicesHarness h;
    // The unknown key is skipped without harm to the others. The array value shows that its type
    // does not matter either.
    h.StoreRecord(R"({"testGroupAssigned":true,"totalPlayTime":12.5,"unknownKey":[1,2]})");
    h.Start();
    const auto& data = h.service->GetSaveData();
    EXPECT_EQ(data.totalPlayTime, 12.5);
    EXPECT_FALSE(data.vibrationEnabled);  // absent: not the fresh record's true
    EXPECT_FALSE(data.soundEnabled);
    EXPECT_EQ(data.msaa, 1);         // 0 repaired
    EXPECT_EQ(data.renderDpi, 250);  // 0 repaired to the default
}

TEST(SystemServiceStartTest, UnreadableRecordIsKeptAsideLoggedAndReplaced) {
    ServicesHarness h;
    const std::string broken = R"({"totalPlayTime":99,"userData":"{\"levelIndex\":40}", oops)";
    h.StoreRecord(broken);
    ThreeTests tests;
    auto entries = tests.CreateEntries();
    h.Start(entries);
    EXPECT_EQ(h.service->GetSaveData().totalPlayTime, 0);
    auto& cloud = h.RecordEvents();
    h.Frame();

    EXPECT_TRUE(h.log.Contains(engine::LogType::Exception, "unreadable save data"));
    EXPECT_TRUE(h.log.Contains(SystemService::kUnreadableSaveDataKey));
    // The fresh record replaced it, with a new draw and a second first-open report.
    EXPECT_TRUE(h.service->GetSaveData().testGroupAssigned);
    bool installReported = false;
    for (const auto& e : cloud.events) installReported |= FindParam(e, "install_time") != nullptr;
    EXPECT_TRUE(installReported);
    // The unreadable text survives on disk under the backup key.
    h.store.Close();
    engine::KeyValueStore reopened;
    ASSERT_TRUE(reopened.Open(h.dir.Path()));
    auto aside = reopened.KeysStartingWith(SystemService::kUnreadableSaveDataKey);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(reopened.GetString(aside[0]), broken);
    EXPECT_TRUE(ParseJson(reopened.GetString(SystemService::playerPrefsSaveDataKey))["testGroupAssigned"]
                    .get<bool>());
}

TEST(SystemServiceStartTest, StoredResolutionThatTheDeviceChangesIsSaved) {
    ServicesHarness h;
    FakeResolution resolution;
    // Differs from the stored 500, so the start must take over 420 and write it back. Otherwise
    // the record would go on naming a resolution that is not in use.
    resolution.effectiveDpi = 420;
    h.service->SetResolution(&resolution);
    h.StoreRecord(R"({"testGroupAssigned":true,"renderDpi":500,"msaa":1})");
    h.Start();
    EXPECT_EQ(resolution.updates, 1);
    EXPECT_EQ(h.service->GetSaveData().renderDpi, 420);
    EXPECT_EQ(h.StoredRecord()["renderDpi"].get<float>(), 420);
    EXPECT_TRUE(h.service->HasHighPerformance());
}

TEST(SystemServiceStartTest, StartRoutineReadsTheBuildVersionAndSendsTheSlotsAsUserProperties) {
    ServicesHarness h;
    // The property names come from the position in the list, not from the stored text. The empty
    // middle slot is therefore sent as well, and "C_3" stays test_group_2.
    h.StoreRecord(R"({"testGroupAssigned":true,"testGroupValues":["A_1","","C_3"]})");
    h.Start();
    EXPECT_EQ(h.service->BuildVersion(), 1);  // content "Orvell/buildVersion"
    auto& cloud = h.RecordEvents();
    h.Frame();
    // The slots go out together in one call, not one call per slot.
    ASSERT_EQ(cloud.properties.size(), 1u);
    EXPECT_EQ(cloud.properties[0].Pairs,
              (std::vector<std::pair<std::string, std::string>>{
                  {"test_group_0", "A_1"}, {"test_group_1", ""}, {"test_group_2", "C_3"}}));
}

TEST(SystemServiceStartTest, MissingBuildVersionLeavesZero) {
    TempDir emptyContent;
    ServicesHarness h(emptyContent.Path());
    h.Start();
    EXPECT_EQ(h.service->BuildVersion(), 0);
}

TEST(SystemServiceStartTest, ConsentDialogRunsWhenTheAdServiceAsksAndRecordsTheConsent) {
    ServicesHarness h;
    FakeAdService ads;
    ads.needGdpr = true;
    FakeOverlays overlays;
    h.service->SetAdService(&ads);
    h.service->SetOverlays(&overlays);
    h.Start();
    auto& cloud = h.RecordEvents();
    // Gives the start routine time to ask the ad service and open the dialog.
    h.Frames(3);
    EXPECT_TRUE(overlays.gdprExists);
    EXPECT_TRUE(h.service->OverlayCanvasEnabled());
    float timer = h.service->InterstitialTimer();
    h.Frames(3);
    EXPECT_EQ(h.service->InterstitialTimer(), timer);  // the dialog holds the interstitial interval
    // The answer is set on the fake and noticed in the frames that follow, so the checks come
    // after two more frames.
    overlays.accept = true;
    h.Frames(2);
    EXPECT_FALSE(overlays.gdprExists);
    EXPECT_TRUE(ads.consent);
    EXPECT_NE(cloud.Last("ov_gdpr_accept"), nullptr);
    EXPECT_TRUE(h.log.Contains("Accept Gdpr: True"));
}

TEST(SystemServiceStartTest, MissingConsentTemplateChangesNothing) {
    ServicesHarness h;
    FakeAdService ads;
    ads.needGdpr = true;
    FakeOverlays overlays;
    // The ad service asks for consent, but the dialog cannot be created. That must not count as
    // acceptance, so neither the consent nor the event may appear.
    overlays.gdprTemplate = false;
    h.service->SetAdService(&ads);
    h.service->SetOverlays(&overlays);
    h.Start();
    auto& cloud = h.RecordEvents();
    h.Frames(2);
    EXPECT_FALSE(ads.consent);
    EXPECT_EQ(cloud.Last("ov_gdpr_accept"), nullptr);
}

TEST(SystemServiceStartTest, AttributionRecordIsReportedOnceWithItsTwelveFields) {
    // The cost is optional in the record, so both forms are sent through the same path.
    for (bool withCost : {true, false}) {
        SCOPED_TRACE(withCost);
        ServicesHarness h;
        engine::sdk::AttributionRecord record;
        record.adid = "dev-1";
        record.network = "Net";
        record.campaign = "spring";
        record.fbInstallReferrer = "ref";
        if (withCost) record.costAmount = 0.75;
        h.attributionSdk->SetAttributionRecord(record);
        h.Start();
        auto& cloud = h.RecordEvents();
        h.Frames(60);  // the record arrives after half a second

        std::vector<std::string> names = cloud.Names();
        // Sixty frames run on well after the record has arrived, so a report repeated in later
        // frames would raise this count.
        ASSERT_EQ(std::count(names.begin(), names.end(), "ov_attribution"), 1);
        const auto& p = cloud.Last("ov_attribution")->Parameters();
        std::vector<std::string> paramNames;
        for (const auto& param : p) paramNames.push_back(param.CustomName());
        // The order is part of the check, and the indexes used below depend on it: 3 is the
        // campaign, 9 the cost amount and 11 the install referrer.
        const std::vector<std::string> expected = {
            "attr_ad_id",     "attr_network",     "attr_ad_group",      "attr_campaign",
            "attr_creative",  "attr_click_label", "attr_tracker_name",  "attr_tracker_token",
            "attr_cost_type", "attr_cost_amount", "attr_cost_currency", "attr_fb_install_referrer"};
        EXPECT_EQ(paramNames, expected);
        for (size_t i = 0; i < p.size(); ++i) {
            // Index 9, the cost amount, is the single number among the twelve. It stays a Float
            // without a cost too, so the parameter does not change its type between reports.
            auto kind = i == 9 ? Analytics::ValueType::Float : Analytics::ValueType::String;
            EXPECT_EQ(p[i].ValueType(), kind) << i;
        }
        EXPECT_EQ(p[0].StringValue(), "dev-1");
        EXPECT_EQ(p[3].StringValue(), "spring");
        // A missing cost is sent as 0.0, which keeps the list at twelve entries.
        EXPECT_EQ(p[9].FloatValue(), withCost ? 0.75 : 0.0);
        EXPECT_EQ(p[11].StringValue(), "ref");
        EXPECT_TRUE(h.log.Contains("[AttributeionInfo]\n\tAdId: dev-1\n\tNetwork: Net\n"));
    }
}

TEST(SystemServiceStartTest, DebugHooksReachTheGameCallbacks) {
    ServicesHarness h;
    FakeOverlays overlays;
    h.service->SetOverlays(&overlays);
    engine::Node* buttons = h.scene->CreateNode("LevelButtons");
    // Set before Start, which hides the buttons as checked below.
    h.service->levelButtonsRoot = buttons;
    int prev = 0, next = 0;
    h.service->SetOnPrevLevelButton([&] { ++prev; });
    h.service->SetOnNextLevelButton([&] { ++next; });
    h.Start();
    EXPECT_FALSE(buttons->ActiveSelf());
    // Calls the functions that the service handed to the overlays during setup. One call back and
    // two forward give different counts, so swapped callbacks would be noticed.
    overlays.prev();
    overlays.next();
    overlays.next();
    EXPECT_EQ(prev, 1);
    EXPECT_EQ(next, 2);
    overlays.onMatch();
    EXPECT_EQ(overlays.debugMenus, 1);

    h.Frame();
    // The canvas stays off while level-move debugging is off. Turning it on is checked after
    // another frame, since the state is applied during the frame update.
    EXPECT_FALSE(overlays.canvas);
    h.service->SetEnableLevelMoveDebug(true);
    h.Frame();
    EXPECT_TRUE(overlays.canvas);
}

}  // namespace
}  // namespace services_test
