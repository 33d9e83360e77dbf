// The front end's queue, its two receivers, and the CPI test kit.
#include <gtest/gtest.h>

#include "tests/kit/services/ServicesHarness.h"

namespace services_test {
namespace {

using engine::sdk::EventLog;
using engine::sdk::EventRow;

// Reads the whole event log file anew on each call and returns, in file order, the rows of one
// source. An empty kind takes rows of every kind. A result is a snapshot: rows written later need
// another call.
std::vector<EventRow> Rows(const ServicesHarness& h, const std::string& source,
                           const std::string& kind = "") {
    std::vector<EventRow> out;
    for (auto& r : EventLog::ReadAll(h.eventLog.FilePath()))
        if (r.source == source && (kind.empty() || r.kind == kind)) out.push_back(r);
    return out;
}

// The attribution rows of generic events, by their "event_name".
std::vector<std::string> AttributionEventNames(const ServicesHarness& h) {
    std::vector<std::string> names;
    for (auto& r : Rows(h, "attribution", "event")) {
        auto p = ParseJson(r.params);
        // A row without "event_name" was sent under a token of its own. It stays in the list in a
        // marked form, so an unexpected token event makes a comparison fail instead of going
        // unnoticed.
        names.push_back(p.contains("event_name") ? p["event_name"].get<std::string>()
                                                 : "<token:" + r.name + ">");
    }
    return names;
}

TEST(AnalyticsParamTest, TextIsCutTo99CharactersAndNullIsEmpty) {
    using P = Analytics::Param;
    // The two sides of the limit: 120 characters lose 21, and exactly 99 stay as they are.
    EXPECT_EQ(P("t", std::string(120, 'x')).StringValue(), std::string(99, 'x'));
    EXPECT_EQ(P("t", std::string(99, 'x')).StringValue(), std::string(99, 'x'));
    EXPECT_EQ(P("t", static_cast<const char*>(nullptr)).StringValue(), "");
    // A null text is still a text: it keeps the String type and does not turn into a number or a
    // missing value.
    EXPECT_EQ(P(Analytics::ParamType::LevelName, static_cast<const char*>(nullptr)).ValueType(),
              Analytics::ValueType::String);
    // A cut never splits a character.
    std::string wide;
    for (int i = 0; i < 100; ++i) wide += "\xE3\x81\x82";  // one three-byte character
    // The limit counts characters, not bytes: of 100 characters in 300 bytes, 99 in 297 bytes
    // remain. A limit of 99 bytes would leave only 33 of them.
    EXPECT_EQ(P("t", wide).StringValue(), wide.substr(0, 99 * 3));
    P i("n", 5);
    EXPECT_EQ(i.ValueType(), Analytics::ValueType::Int);
    EXPECT_EQ(i.IntValue(), 5);
    EXPECT_EQ(i.Type(), Analytics::ParamType::Custom);
    // The value's C++ type picks the value type, and a parameter made from a built-in type has no
    // custom name, while one made from a text is of type Custom.
    P f(Analytics::ParamType::Index, 2.5);
    EXPECT_EQ(f.ValueType(), Analytics::ValueType::Float);
    EXPECT_TRUE(f.CustomName().empty());
}

TEST(AnalyticsQueueTest, QueuedEventsGoOutInOrderAfterTheUserPropertiesOnceTheBackendIsUp) {
    ServicesHarness h;
    h.kit->OnLevelStart();  // the kit starts: ov_first_open, ov_session_start, then LevelStart
    Analytics* analytics = nullptr;
    AttributionWrapper* wrapper = nullptr;
    std::unique_ptr<Analytics> owned;
    // Ownership of the queue passes to the caller together with the events already in it. The
    // attribution wrapper comes back only as a plain pointer to the one the harness knows.
    h.kit->ReleaseInnerServices(owned, wrapper);
    analytics = owned.get();
    ASSERT_NE(analytics, nullptr);
    EXPECT_EQ(wrapper, h.wrapper);
    analytics->AddEvent("ov_three", {Analytics::Param("text", std::string(120, 'z'))});
    analytics->SetUserProperty({{"test_group_0", "A_1"}});
    h.Frames(3);
    // The three events of the kit and ov_three. The user properties are kept apart from the queue
    // and do not count.
    EXPECT_EQ(analytics->QueuedCount(), 4u);  // no backend yet

    // The harness holds the dependency check back until this call, which is what kept the queue
    // waiting so far.
    h.cloudSdk->ReleaseDependencyCheck();
    CloudAnalyticsWrapper cloud(false, h.cloudSdk.get());
    analytics->SetCloudAnalytics(&cloud);
    // The check ends on its own time and not with the game's frames, so this sleeps in real time,
    // 500 times 2 ms, and gives up after about a second instead of hanging.
    for (int i = 0; i < 500 && cloud.Initializing(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(cloud.Ready());
    // The backend being ready sends nothing by itself; the queue empties on the next update.
    analytics->ManualUpdate();
    EXPECT_EQ(analytics->QueuedCount(), 0u);

    auto cloudRows = Rows(h, "cloud");
    // One user property and four events. The property comes first although it was set after all
    // the events were queued, so that the backend knows it for each of them.
    ASSERT_EQ(cloudRows.size(), 5u);
    EXPECT_EQ(cloudRows[0].kind, "user_property");
    EXPECT_EQ(cloudRows[0].name, "test_group_0");
    EXPECT_EQ(cloudRows[1].name, "ov_first_open");
    EXPECT_EQ(ParseJson(cloudRows[1].params)["version"], "1.2.3");
    EXPECT_EQ(cloudRows[2].name, "ov_session_start");
    EXPECT_EQ(cloudRows[3].name, engine::sdk::CloudAnalyticsSdk::kEventLevelStart);
    EXPECT_EQ(cloudRows[3].params, R"({"level_index":0,"total_play_time":0.0})");
    EXPECT_EQ(ParseJson(cloudRows[4].params)["text"], std::string(99, 'z'));

    // Attribution got the same, as generic events, after its session start.
    EXPECT_EQ(AttributionEventNames(h),
              (std::vector<std::string>{"user_properties", "ov_first_open", "ov_session_start", "level_start",
                                        "ov_three"}));
    auto attribution = Rows(h, "attribution", "event");
    EXPECT_EQ(ParseJson(attribution[4].params)["text"], std::string(99, 'z'));
    // Attribution receives numbers as text with a fixed number of decimals, whereas the cloud row
    // above carries the number 0.0.
    EXPECT_EQ(ParseJson(attribution[3].params)["total_play_time"], "0.000000000000000000");
    EXPECT_EQ(ParseJson(attribution[0].params)["test_group_0"], "A_1");
    EXPECT_TRUE(h.log.Contains("CheckAndFixDependenciesAsync ended"));

    // Only the first set of user properties in a run is sent.
    analytics->SetUserProperty({{"test_group_0", "B_2"}});
    // Still one row: the second set is dropped, not queued for later.
    EXPECT_EQ(Rows(h, "cloud", "user_property").size(), 1u);
}

TEST(AnalyticsQueueTest, DummyOrFailedBackendSendsToAttributionOnly) {
    // Both passes end with no usable backend: one wrapper is a dummy from the outset, the other
    // learns from the check that its dependencies are missing.
    for (bool dummy : {true, false}) {
        SCOPED_TRACE(dummy);
        ServicesHarness h;
        // The result has to be in place before the check is released, or the check could finish
        // with another one.
        h.cloudSdk->SetCheckResult(engine::sdk::DependencyStatus::UnavailableMissing);
        h.cloudSdk->ReleaseDependencyCheck();
        std::unique_ptr<Analytics> analytics;
        AttributionWrapper* wrapper = nullptr;
        h.kit->ReleaseInnerServices(analytics, wrapper);
        CloudAnalyticsWrapper cloud(dummy, h.cloudSdk.get());
        if (!dummy) {
            for (int i = 0; i < 500 && cloud.Initializing(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            h.cloudSdk->WaitForDependencyCheck();
        }
        // Neither initializing nor ready means the cloud will not come. The queue must tell this
        // from a check still running, because here it sends to attribution and there it waits.
        EXPECT_FALSE(cloud.Initializing());
        EXPECT_FALSE(cloud.Ready());
        analytics->SetCloudAnalytics(&cloud);
        analytics->SetUserProperty({{"k", "v"}});
        analytics->AddEvent("ov_bare");
        // The queue is empty without a ManualUpdate: once the backend's state is settled, adding
        // an event sends it and what was waiting.
        EXPECT_EQ(analytics->QueuedCount(), 0u);
        EXPECT_TRUE(Rows(h, "cloud").empty());
        EXPECT_EQ(AttributionEventNames(h), (std::vector<std::string>{"user_properties", "ov_first_open",
                                                                      "ov_session_start", "ov_bare"}));
        // Only the failed check is an error; a dummy is a choice and leaves the log quiet.
        EXPECT_EQ(h.log.Contains(engine::LogType::Error, "dependencies are in error"), !dummy);
    }
}

TEST(AnalyticsQueueTest, BackendThatNeverFinishesKeepsEverythingQueued) {
    ServicesHarness h;  // the check is held
    std::unique_ptr<Analytics> analytics;
    AttributionWrapper* wrapper = nullptr;
    h.kit->ReleaseInnerServices(analytics, wrapper);
    CloudAnalyticsWrapper cloud(false, h.cloudSdk.get());
    analytics->SetCloudAnalytics(&cloud);
    analytics->AddEvent("ov_waiting");
    for (int i = 0; i < 5; ++i) analytics->ManualUpdate();
    // ReleaseInnerServices starts the kit if nothing has yet, so ov_first_open and
    // ov_session_start are queued ahead of ov_waiting.
    EXPECT_EQ(analytics->QueuedCount(), 3u);
    // Attribution is held back too, although it could receive events already: both receivers are
    // served from the one queue in the same order.
    EXPECT_TRUE(AttributionEventNames(h).empty());
}

TEST(CloudAnalyticsWrapperTest, EventsMapToTheSdksNamesAndBareEventsGoByNameAlone) {
    ServicesHarness h;
    h.cloudSdk->ReleaseDependencyCheck();
    CloudAnalyticsWrapper cloud(false, h.cloudSdk.get());
    using P = Analytics::Param;
    cloud.SendEvent(Analytics::Event(Analytics::EventType::AppOpen, {}));
    cloud.SendEvent(Analytics::Event("ov_store_review", {}));
    cloud.SendEvent(Analytics::Event(Analytics::EventType::LevelEnd,
                                     {P(Analytics::ParamType::LevelName, "L3"),
                                      P(Analytics::ParamType::Index, 3), P("", 1), P("d", 0.5)}));
    cloud.SendEvent(Analytics::Event("", {P("x", 1)}));  // no name: nothing
    auto rows = Rows(h, "cloud");
    // Four events were sent and three arrived, as the one with an empty name is dropped whole.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "app_open");
    EXPECT_EQ(rows[1].name, "ov_store_review");
    EXPECT_EQ(rows[1].params, "{}");
    EXPECT_EQ(rows[2].name, "level_end");
    // Built-in parameter types get the SDK's names, the order is kept, and the parameter with the
    // empty name is left out without losing those after it.
    EXPECT_EQ(rows[2].params, R"({"level_name":"L3","index":3,"d":0.5})");
}

TEST(CloudAnalyticsWrapperTest, RefusedUserPropertyIsLoggedAndTheOthersStillGo) {
    ServicesHarness h;
    h.cloudSdk->ReleaseDependencyCheck();
    CloudAnalyticsWrapper cloud(false, h.cloudSdk.get());
    h.cloudSdk->FailUserProperties(true);
    cloud.SendUserProperty(Analytics::UserProperty{{{"a", "1"}, {"b", "2"}}});
    // One exception for each property: the first refusal is caught on its own and does not stop
    // the second from being tried.
    EXPECT_EQ(h.log.Count(engine::LogType::Exception), 2);
    h.cloudSdk->FailUserProperties(false);
    cloud.SendUserProperty(Analytics::UserProperty{{{"a", "1"}, {"b", "2"}}});
    // Both rows come from the second call; the refused ones left none.
    EXPECT_EQ(Rows(h, "cloud", "user_property").size(), 2u);
}

TEST(CloudAnalyticsWrapperTest, CheckThatCannotStartIsLoggedAndEndsInitializing) {
    ServicesHarness h;
    // The check now throws when it is started, which happens inside the wrapper's constructor. The
    // wrapper must catch it there and end its initializing state, or a queue attached to it would
    // wait forever.
    h.cloudSdk->FailCheckStart(true);
    CloudAnalyticsWrapper cloud(false, h.cloudSdk.get());
    EXPECT_FALSE(cloud.Initializing());
    EXPECT_FALSE(cloud.Ready());
    EXPECT_TRUE(h.log.Contains(engine::LogType::Exception, "dependency check failed to start"));
}

TEST(AttributionWrapperTest, InfoTextListsEveryFieldInOrder) {
    AttributionWrapper::AttributionInfo info;
    info.AdId = "id";
    info.Network = "net";
    info.CostAmount = 0.25;
    // The text is compared letter by letter, heading included, and the log check in the next test
    // looks for the same heading. Fields without a value keep their label.
    EXPECT_EQ(info.ToString(),
              "[AttributeionInfo]\n\tAdId: id\n\tNetwork: net\n\tAdGroup: \n\tCampaign: \n\tCreative: \n"
              "\tClickLabel: \n\tTrackerName: \n\tTrackerToken: \n\tCostType: \n\tCostAmount: 0.25\n"
              "\tCostCurrency: \n\tFbInstallReferrer: \n");
    // An unset cost must print as nothing and not as 0, so that it can be told from a real cost of
    // zero.
    info.CostAmount.reset();
    EXPECT_NE(info.ToString().find("\tCostAmount: \n"), std::string::npos);
}

TEST(AttributionWrapperTest, RecordArrivesAfterTheDelayAndRevenueIsReported) {
    ServicesHarness h;
    engine::sdk::AttributionRecord record;
    record.network = "Campaign Net";
    record.campaign = "spring";
    record.costAmount = 0.4;
    h.attributionSdk->SetAttributionRecord(record);
    h.Frame();  // the kit starts the SDK
    // The start of the SDK and the arrival of the record are separate: until the record is there,
    // callers get null and have to cope with it.
    EXPECT_EQ(h.wrapper->Attribution(), nullptr);
    h.Frames(40);
    ASSERT_NE(h.wrapper->Attribution(), nullptr);
    EXPECT_EQ(h.wrapper->Attribution()->Campaign, "spring");
    EXPECT_TRUE(h.log.Contains("[AttributeionInfo]\n\tAdId: "));

    h.wrapper->SendMediationRevenueEvent(0.0125, "netA", "unit1", "main");
    h.wrapper->SendPurchaseEvent(1.5, "EUR");  // no purchase token: nothing
    auto revenue = Rows(h, "attribution", "ad_revenue");
    ASSERT_EQ(revenue.size(), 1u);
    EXPECT_EQ(revenue[0].name, engine::sdk::AttributionSdk::kAdRevenueSourceMediation);
    // The currency is not an argument of the call; the wrapper reports ad revenue in USD.
    EXPECT_EQ(revenue[0].params,
              R"({"revenue":0.0125,"currency":"USD","network":"netA","ad_unit":"unit1","placement":"main"})");
    // The purchase left no row, and the kit's own events are still in the queue because no backend
    // was attached.
    EXPECT_TRUE(Rows(h, "attribution", "event").empty());
}

TEST(AttributionWrapperTest, SdkThatRefusesToStartIsLoggedAndReceivesNothing) {
    ServicesHarness h;
    h.attributionSdk->FailStart(true);
    h.Frame();
    EXPECT_TRUE(h.log.Contains(engine::LogType::Exception, "attribution SDK did not start"));
    // Longer than the 40 frames after which the record had arrived in the test above, so its
    // absence is not just a matter of time.
    h.Frames(60);
    EXPECT_EQ(h.wrapper->Attribution(), nullptr);
    EXPECT_TRUE(Rows(h, "attribution").empty());
}

// Keys with every attribution token set, to see the token events.
class TokenKeys : public Orvell::AdKeys {
public:
    // A row's name is the token it was sent with, so each token here is a different word and the
    // tests can tell the events apart.
    std::string AttributionEngagementEventToken() const override { return "engage"; }
    std::string AttributionLevelEndEventToken() const override { return "lvend"; }
    std::string AttributionLevelLoopEventToken() const override { return "lvloop"; }
    std::string AttributionLevelStartEventToken() const override { return "lvstart"; }
    std::string AttributionPurchaseEventToken() const override { return "buy"; }
    std::string AttributionSessionStartEventToken() const override { return "session"; }
    std::string AttributionGenericEventToken() const override { return "generic"; }
};

// Leaves out generic events, which carry an "event_name", and returns the tokens of the others in
// the order they were sent.
std::vector<std::string> TokenEvents(const ServicesHarness& h) {
    std::vector<std::string> tokens;
    for (auto& r : Rows(h, "attribution", "event"))
        if (!ParseJson(r.params).contains("event_name")) tokens.push_back(r.name);
    return tokens;
}

TEST(AttributionWrapperTest, TokenEventsWhileTheKitDrivesTheWrapper) {
    ServicesHarness h;
    // Has to be replaced before the first frame, which starts the kit and sends the session token.
    h.context.adKeys = [] { return std::make_unique<TokenKeys>(); };
    h.Frame();  // the kit starts: session token
    h.kit->OnLevelStart();
    // A level end reported with true sends two token events, lvend and lvloop.
    h.kit->OnLevelEnd(true);
    h.Frame(70.0f);  // one engagement event per frame at most; the rest carries over
    EXPECT_EQ(TokenEvents(h), (std::vector<std::string>{"session", "lvstart", "lvend", "lvloop", "engage"}));
    // The 70 seconds were worth two engagement events. This frame adds no time and sends the
    // second; the next one finds nothing left, so the count stays at 6.
    h.Frame(0);
    EXPECT_EQ(TokenEvents(h).size(), 6u);
    h.Frame(0);
    EXPECT_EQ(TokenEvents(h).size(), 6u);

    // Purchases carry their own token with the revenue.
    h.wrapper->SendPurchaseEvent(2.5, "JPY");
    auto rows = Rows(h, "attribution", "event");
    // The last row is the purchase, named by its token. Unlike ad revenue it keeps the currency it
    // was given.
    EXPECT_EQ(rows.back().name, "buy");
    EXPECT_EQ(rows.back().params, R"({"revenue":2.5,"currency":"JPY"})");
}

TEST(AnalyticsQueueTest, RevenueAndPurchaseReports) {
    ServicesHarness h;
    h.Start();
    auto& cloud = h.RecordEvents();
    // Lets the events of the start go out first; clearing them then leaves exactly the three
    // reports below to compare.
    h.Frame();
    cloud.events.clear();
    Analytics& analytics = *h.service->GetAnalytics();
    analytics.AddRevenueEvent("interstitial", 0.003, "netB", "unit7", "between_levels");
    analytics.AddErrorEvent("AddService.InterstitialDisplayFailed");
    h.service->OnPurchase(PurchasedItem{"gem_pack", 1.99, "USD", "$1.99"});

    ASSERT_EQ(cloud.Names(), (std::vector<std::string>{"ov_revenue", "ov_error", "ov_purchase"}));
    // The parameters are checked by position, so their order is part of what the receivers get and
    // must not change unnoticed.
    const auto& revenue = cloud.events[0].Parameters();
    EXPECT_EQ(revenue[0].StringValue(), "interstitial");
    EXPECT_EQ(revenue[1].FloatValue(), 0.003);
    EXPECT_EQ(cloud.events[1].Parameters()[0].CustomName(), "arg");
    const auto& purchase = cloud.events[2].Parameters();
    EXPECT_EQ(purchase[0].StringValue(), "gem_pack");
    EXPECT_EQ(purchase[1].FloatValue(), 1.99);
    EXPECT_EQ(purchase[2].StringValue(), "USD");
    // The formatted price goes to the log, next to the plain amount and currency that the event
    // carries.
    EXPECT_TRUE(h.log.Contains("PurchaseEvent: gem_pack 1.99 USD $1.99"));

    auto reports = Rows(h, "attribution", "ad_revenue");
    // One row only: the purchase is not counted as ad revenue.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(
        reports[0].params,
        R"({"revenue":0.003,"currency":"USD","network":"netB","ad_unit":"unit7","placement":"between_levels"})");
}

TEST(CpiTestKitTest, KitCountsLevelsAndPlayTimeAndKeepsDoingSoAfterHandingOver) {
    ServicesHarness h;
    // Ten frames of 0.1 seconds make the play time of 1.0 checked below. They run before any level
    // starts, so time between levels counts too. The sum of floats is not exact, hence the
    // tolerance.
    h.Frames(10, 0.1f);
    EXPECT_EQ(h.kit->GetState(), CpiTestKit::State::Ready);
    h.kit->OnLevelStart();
    // A level ended with false still moves the index on, from 0 to 1, and the record is stored at
    // once.
    h.kit->OnLevelEnd(false);
    ASSERT_TRUE(h.kit->GetSaveData());
    EXPECT_EQ(h.kit->GetSaveData()->levelIndex, 1);
    auto stored = ParseJson(h.store.GetString(CpiTestKit::playerPrefsSaveDataKey));
    EXPECT_EQ(stored["levelIndex"], 1);
    EXPECT_NEAR(stored["totalPlayTime"].get<double>(), 1.0, 1e-5);

    std::unique_ptr<Analytics> analytics;
    AttributionWrapper* wrapper = nullptr;
    h.kit->ReleaseInnerServices(analytics, wrapper);
    EXPECT_EQ(h.kit->GetState(), CpiTestKit::State::Released);
    // Taken after the handover, since the events queued before it stay with the queue's new owner.
    size_t queued = analytics->QueuedCount();
    h.kit->OnLevelEnd(true);
    EXPECT_EQ(analytics->QueuedCount(), queued);  // nothing more from the kit
    // The kit no longer sends, but it goes on counting and storing, so its record stays right for
    // the next run.
    EXPECT_EQ(h.kit->GetSaveData()->levelIndex, 2);
    EXPECT_EQ(ParseJson(h.store.GetString(CpiTestKit::playerPrefsSaveDataKey))["levelIndex"], 2);
}

TEST(CpiTestKitTest, FirstOpenOnlyWithoutARecordAndUnreadableRecordCountsAsFirst) {
    struct Case {
        std::string stored;
        bool firstOpen;
        bool logged;
    };
    const Case cases[] = {
        {"", true, false},
        {R"({"totalPlayTime":5,"levelIndex":3})", false, false},
        {"{oops", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ServicesHarness h;
        if (!c.stored.empty()) {
            // Written after the harness was built but before the kit starts. That is early enough,
            // because the kit reads its record only when it starts, which ReleaseInnerServices
            // brings about below.
            h.store.SetString(CpiTestKit::playerPrefsSaveDataKey, c.stored);
            h.store.Save();
        }
        std::unique_ptr<Analytics> analytics;
        AttributionWrapper* wrapper = nullptr;
        h.kit->ReleaseInnerServices(analytics, wrapper);
        // Two events are ov_first_open and ov_session_start; with a readable record only the
        // session start is queued.
        EXPECT_EQ(analytics->QueuedCount(), c.firstOpen ? 2u : 1u);
        // The unreadable record is reported but does not stop the kit. A missing one is the normal
        // first run and is not logged.
        EXPECT_EQ(h.log.Contains(engine::LogType::Exception, "CpiTestKit"), c.logged);
    }
}

}  // namespace
}  // namespace services_test
