// The ad service against the ad network stand-in, wired through the system service as the game is.
#include <gtest/gtest.h>

#include "engine/platform/Device.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "kit/services/AdService.h"
#include "tests/kit/services/ServicesHarness.h"

namespace {

using namespace services_test;
using engine::sdk::AdFault;
using engine::sdk::ConsentDialogState;

// The fixture holds one of these by value and its key factory hands out copies. The banner unit is
// a plain field, so a test can change it for the next copy.
class TestKeys : public Orvell::AdKeys {
public:
    // The sign-in to the ad network depends on this override: with the base class's answer the
    // service logs that it has no SDK key and skips its start, which NoSdkKeySkipsTheStart checks.
    std::string MediationSdkKey() const override { return std::string(86, 'k'); }
    std::string InterstitialAdUnitId() const override { return "1111111111111111"; }
    std::string RewardedAdUnitId() const override { return "2222222222222222"; }
    std::string BannerAdUnitId() const override { return bannerUnit; }
    std::string bannerUnit = "3333333333333333";
};

// Wires an AdService into the harness's system service before anything starts. Tests set SDK
// settings and faults first, then call Start(), then step frames with RunUntil or h.Frames and
// read the service's timers, counts and log.
class AdServiceTest : public ::testing::Test {
protected:
    AdServiceTest() {
        engine::Device::Reset();
        // The factory copies keys when it is called, not here, so changes to keys made before the
        // start still count.
        h.context.adKeys = [this] { return std::make_unique<TestKeys>(keys); };
        engine::Node* buttonNode = h.scene->CreateNode("EmergencyNext");
        button = buttonNode->AddComponent<engine::Button>();
        // The node holds the component and the fixture keeps a plain pointer to it. Both the node
        // and h.service->adService must know the service before h.Start().
        ads = h.service->node().AddComponent<AdService>();
        ads->emergencyNextButton = button;
        h.service->adService = ads;
        auto& s = h.adSdk->Settings();
        // At 60 frames a second the SDK is up after about 6 frames and a load takes about 30,
        // which keeps the waits in the tests short.
        s.initializeSeconds = 0.1f;
        s.loadLatencySeconds = 0.5f;
    }
    // Device state is static and outlives the fixture. Without this, the unreachable network of
    // the offline test would carry over into later tests.
    ~AdServiceTest() override { engine::Device::Reset(); }

    // A service that never gets ready does not hang the test: the wait gives up after RunUntil's
    // default of 7200 frames, two minutes of game time.
    void Start() {
        h.Start();
        RunUntil([&] { return ads->Ready(); });
    }
    template <class Pred>
    bool RunUntil(Pred pred, int frames = 60 * 120) {
        // The condition is tested before each frame, so one that already holds costs no frame, and
        // a change is seen right after the frame that made it. Tests that compare a timer with an
        // exact value rely on this.
        for (int i = 0; i < frames; ++i) {
            if (pred()) return true;
            h.Frame();
        }
        return pred();
    }
    // Events sent so far of this name (and, when given, this "placement").
    int EventCount(const std::string& name, const std::string& placement = "") const {
        int n = 0;
        // Only what the recording cloud has collected is counted, so a test calls h.RecordEvents()
        // before the events it is interested in.
        for (const auto& e : h.cloud.events) {
            if (RecordingCloud::Name(e) != name) continue;
            const Analytics::Param* p = FindParam(e, "placement");
            // Without a placement every event of the name counts, even one that lacks the
            // parameter; with one, the parameter must be present and equal.
            if (placement.empty() || (p && p->StringValue() == placement)) ++n;
        }
        return n;
    }

    ServicesHarness h;
    TestKeys keys;
    engine::Button* button = nullptr;
    // Valid only until h.Restart(); a test that restarts must build a new service and button and
    // assign both pointers again.
    AdService* ads = nullptr;
};

TEST(AdServiceRulesTest, BackOffDoublesFromTwoSecondsAndStopsAtSixtyFour) {
    // The delay is two to the power of the failure count, capped: 5 failures give 32, 6 give 64,
    // and 7 stay at 64 instead of going to 128.
    const float expected[] = {2, 4, 8, 16, 32, 64, 64, 64};
    for (int failures = 1; failures <= 8; ++failures)
        EXPECT_EQ(AdService::BackOffSeconds(failures), expected[failures - 1]) << failures;
}

// "cn" is found anywhere in the text and in either case, as xCnX shows. CHN and china do not
// contain those two letters in a row, so they have to be recognised separately, while CH alone
// must not match.
TEST(AdServiceRulesTest, CountryCodesThatNameChina) {
    const struct {
        const char* code;
        bool china;
    } cases[] = {{"CN", true},  {"cn", true},  {"CHN", true}, {"china", true}, {"xCnX", true},
                 {"JP", false}, {"US", false}, {"CH", false}, {"", false},     {"HK", false}};
    for (const auto& c : cases) EXPECT_EQ(AdService::CountryCodeIsChina(c.code), c.china) << c.code;
}

TEST_F(AdServiceTest, StartReadsTheConfigurationAndKeepsAnInterstitialLoaded) {
    // Given in lower case on purpose: the log line below shows that the service turns the code
    // into upper case.
    h.adSdk->Settings().countryCode = "chn";
    Start();
    EXPECT_TRUE(ads->IsInChina());
    EXPECT_TRUE(h.log.Contains("CountryCode: CHN isInChina=True"));
    EXPECT_FALSE(ads->NeedGdprDialog());
    // The banner is shown on its first load; the interstitial is polled ready; no rewarded load yet.
    EXPECT_TRUE(RunUntil([&] { return ads->InterstitialReady(); }));
    EXPECT_TRUE(h.adSdk->BannerShown());
    EXPECT_FALSE(ads->RewardedReady());
    // The load timer also carries the state: below -kBound nothing is queued, above zero is the
    // wait before the next try, and 0 means a load is running. A rewarded ad stays idle until
    // LoadRewarded is called.
    EXPECT_LT(ads->RewardedLoadTimer(), -AdService::kBound);
}

TEST_F(AdServiceTest, ConsentDialogOnlyWhenTheRulesApplyAndNoConsentIsGiven) {
    const struct {
        ConsentDialogState state;
        bool consent;
        bool dialog;
    } cases[] = {{ConsentDialogState::Applies, false, true},
                 {ConsentDialogState::Applies, true, false},
                 {ConsentDialogState::DoesNotApply, false, false},
                 {ConsentDialogState::Unknown, false, false}};
    for (const auto& c : cases) {
        // The dialog is decided during the start, so each case needs a harness of its own, set up
        // completely before run.Start().
        ServicesHarness run;
        run.context.adKeys = [] { return std::make_unique<TestKeys>(); };
        AdService* service = run.service->node().AddComponent<AdService>();
        run.service->adService = service;
        run.adSdk->Settings().consentDialogState = c.state;
        // With no start-up time the ten frames allowed below are enough for the service to become
        // ready.
        run.adSdk->Settings().initializeSeconds = 0;
        if (c.consent) run.adSdk->SetHasUserConsent(true);
        FakeOverlays overlays;
        run.service->SetOverlays(&overlays);
        run.Start();
        for (int i = 0; i < 10 && !service->Ready(); ++i) run.Frame();
        EXPECT_EQ(service->NeedGdprDialog(), c.dialog) << static_cast<int>(c.state) << c.consent;
        // The system service has to act on the flag as well: the dialog exists in the overlays
        // exactly when the ad service asks for it.
        EXPECT_EQ(overlays.gdprExists, c.dialog);
    }
}

TEST_F(AdServiceTest, FailedLoadsBackOffAndASuccessfulPollResetsTheCount) {
    // Set before the start so that the very first load already fails and the delays begin at 2.
    h.adSdk->SetFault(AdFault::FailLoads);
    Start();
    h.RecordEvents();
    std::vector<float> delays;
    for (int i = 0; i < 7; ++i) {
        int before = ads->InterstitialLoadFailCount();
        ASSERT_TRUE(RunUntil([&] { return ads->InterstitialLoadFailCount() > before; }, 60 * 200));
        // Read in the same frame in which the failure was counted, before the timer has run down
        // at all, so the exact comparison below holds.
        delays.push_back(ads->InterstitialLoadTimer());
    }
    EXPECT_EQ(delays, (std::vector<float>{2, 4, 8, 16, 32, 64, 64}));
    EXPECT_TRUE(h.log.Contains("Interstitial Load Failed: 7 t=64"));

    h.adSdk->SetFault(AdFault::None);
    // Clearing the fault does not shorten the wait already running. The limit of 200 seconds
    // covers the remaining 64 and the load after it.
    ASSERT_TRUE(RunUntil([&] { return ads->InterstitialReady(); }, 60 * 200));
    EXPECT_EQ(ads->InterstitialLoadFailCount(), 0);
}

TEST_F(AdServiceTest, LoadRewardedCutsABackOffShortButLeavesALoadOrAReadyAdAlone) {
    h.adSdk->SetFault(AdFault::FailLoads);
    Start();
    ads->LoadRewarded();
    // Five failures in a row bring the back-off to 32 seconds, long enough to show clearly that
    // the next request cuts it short.
    for (int i = 0; i < 5; ++i) {
        int before = ads->RewardedLoadFailCount();
        ASSERT_TRUE(RunUntil([&] { return ads->RewardedLoadFailCount() > before; }, 60 * 200));
    }
    ASSERT_EQ(ads->RewardedLoadTimer(), 32);
    h.adSdk->SetFault(AdFault::None);
    ads->LoadRewarded();
    EXPECT_EQ(ads->RewardedLoadTimer(), AdService::kSoon);
    // kSoon is used up by the next frame, which starts the load and sets the timer to 0.
    h.Frame();
    EXPECT_EQ(ads->RewardedLoadTimer(), 0);  // loading: a second request changes nothing
    ads->LoadRewarded();
    EXPECT_EQ(ads->RewardedLoadTimer(), 0);
    ASSERT_TRUE(RunUntil([&] { return ads->RewardedReady(); }));
    ads->LoadRewarded();
    EXPECT_TRUE(ads->RewardedReady());
}

TEST_F(AdServiceTest, OfflineLoadsAreNotAttemptedAndRetryEveryTwoSeconds) {
    engine::Device::SetNetworkReachable(false);
    Start();
    ASSERT_TRUE(RunUntil([&] { return ads->InterstitialLoadFailCount() == 1; }));
    EXPECT_EQ(ads->InterstitialLoadTimer(), 2);
    // Five seconds hold at least two more retries. Had they counted as failures, the count would
    // be above 1 and the delay 4 or more.
    h.Frames(5 * 60);
    EXPECT_EQ(ads->InterstitialLoadFailCount(), 1);
    EXPECT_GT(ads->InterstitialLoadTimer(), 0);
    EXPECT_LE(ads->InterstitialLoadTimer(), 2);
    // With no such row in the event log, the failure came from the service's own network check and
    // the SDK was never asked to load.
    for (const auto& row : engine::sdk::EventLog::ReadAll(h.eventLog.FilePath()))
        EXPECT_NE(row.name, "load_interstitial");
}

TEST_F(AdServiceTest, ShownInterstitialPausesTimersAndReportsRevenueOnce) {
    Start();
    ASSERT_TRUE(RunUntil([&] { return ads->InterstitialReady(); }));
    RecordingCloud& cloud = h.RecordEvents();
    h.adSdk->Settings().bannerRefreshSeconds = 1e6f;
    // Lets 31 seconds pass, so that the 30 handed to CoTryShowInterstitial below is already
    // exceeded.
    h.Frames(60 * 31);
    h.service->OnLevelStart(false);
    auto routine = std::make_shared<bool>(false);
    // The lambda is a temporary that is gone after this statement while the coroutine lives on.
    // Everything it needs is therefore a parameter, which is copied into the coroutine's frame; a
    // capture would dangle.
    h.routines.StartRoutine([](SystemService* s, std::shared_ptr<bool> done) -> engine::Routine {
        co_await s->CoTryShowInterstitial(30);
        *done = true;
    }(h.service, routine));
    h.Frames(3);
    ASSERT_TRUE(ads->Playing());
    const float levelTime = h.service->LevelTime();
    h.Frames(60);
    EXPECT_FLOAT_EQ(h.service->LevelTime(), levelTime);  // an ad on screen is no play time
    ASSERT_TRUE(RunUntil([&] { return h.adSdk->Shown().closeable; }));
    h.adSdk->PressAd();
    // The second press belongs to the same impression and must not add a click event, hence the
    // count of 1 below.
    h.adSdk->PressAd();
    h.adSdk->PressClose();
    ASSERT_TRUE(RunUntil([&] { return *routine; }, 10));
    EXPECT_TRUE(h.service->LastInterstitialShown());
    EXPECT_EQ(h.service->InterstitialTimer(), 0);
    EXPECT_EQ(EventCount("ov_revenue", "interstitial"), 1);
    EXPECT_EQ(EventCount("ov_ad_click", "interstitial"), 1);
    EXPECT_EQ(
        cloud.Last("ov_ad_click") ? FindParam(*cloud.Last("ov_ad_click"), "placement")->StringValue() : "",
        "interstitial");
    // Reloaded at once after closing.
    EXPECT_TRUE(RunUntil([&] { return ads->InterstitialReady(); }));
}

TEST_F(AdServiceTest, AdThatNeverReportsClosingGivesWayToTheEmergencyButton) {
    h.adSdk->SetFault(AdFault::NeverClose);
    Start();
    ASSERT_TRUE(RunUntil([&] { return ads->InterstitialReady(); }));
    bool done = false;
    h.routines.StartRoutine([](AdService* a, bool* d) -> engine::Routine {
        co_await a->CoShowInterstitial();
        *d = true;
    }(ads, &done));
    ASSERT_TRUE(RunUntil([&] { return h.adSdk->Shown().closeable; }));
    h.adSdk->PressClose();  // the view goes, the SDK never tells
    // The fault holds back the close callback, so the service still takes the ad for playing and
    // offers the emergency button instead.
    h.Frames(10);
    EXPECT_TRUE(ads->Playing());
    EXPECT_TRUE(ads->AnyVisible());
    // The system service needs a frame to switch the overlay canvas on for the now visible button.
    h.Frame();
    EXPECT_TRUE(h.service->OverlayCanvasEnabled());
    ads->PressEmergencyNextButton();
    h.Frame();
    EXPECT_TRUE(done);
    EXPECT_FALSE(ads->Playing());
    // Leaving through the button ends the wait but does not undo the display: the ad did appear.
    EXPECT_TRUE(ads->LastAdShown());
    EXPECT_FALSE(ads->AnyVisible());
}

TEST_F(AdServiceTest, RewardIsEarnedOnlyByWatchingToTheEnd) {
    for (bool watch : {false, true}) {
        Start();
        ads->LoadRewarded();
        ASSERT_TRUE(RunUntil([&] { return ads->RewardedReady(); }));
        bool done = false;
        h.routines.StartRoutine([](SystemService* s, bool* d) -> engine::Routine {
            co_await s->CoShowRewarded();
            *d = true;
        }(h.service, &done));
        // One second is too short to earn the reward, so closing now is the unwatched case.
        h.Frames(60);
        if (watch) RunUntil([&] { return h.adSdk->Shown().rewardEarned; });
        h.adSdk->PressClose();
        ASSERT_TRUE(RunUntil([&] { return done; }, 10));
        EXPECT_EQ(h.service->LastRewardedReceived(), watch);
        // Not earned: queued again at once; earned: idle until the game asks again.
        if (watch)
            EXPECT_LT(ads->RewardedLoadTimer(), -AdService::kBound);
        else
            EXPECT_GT(ads->RewardedLoadTimer(), -AdService::kBound);
        // The restart brings a new scene and service, so the constructor's wiring is repeated for
        // the next pass of the loop.
        h.Restart();
        engine::Node* buttonNode = h.scene->CreateNode("EmergencyNext");
        button = buttonNode->AddComponent<engine::Button>();
        ads = h.service->node().AddComponent<AdService>();
        ads->emergencyNextButton = button;
        h.service->adService = ads;
    }
}

// The emergency button shows at 5 s of an 8 s advertisement; pressed, the game goes on without the
// reward, and the reward the view still sends is paid when it comes.
TEST_F(AdServiceTest, RewardArrivingAfterTheEmergencyButtonIsStillPaid) {
    Start();
    ads->LoadRewarded();
    ASSERT_TRUE(RunUntil([&] { return ads->RewardedReady(); }));
    bool done = false;
    int paid = 0;
    h.routines.StartRoutine([](SystemService* s, bool* d, int* p) -> engine::Routine {
        co_await s->CoShowRewarded();
        if (!s->LastRewardedReceived()) s->PayLateReward([p] { ++*p; });
        *d = true;
    }(h.service, &done, &paid));
    ASSERT_TRUE(RunUntil([&] { return ads->AnyVisible(); }));
    ads->PressEmergencyNextButton();
    ASSERT_TRUE(RunUntil([&] { return done; }, 10));
    EXPECT_EQ(paid, 0);
    ASSERT_TRUE(RunUntil([&] { return h.adSdk->Shown().rewardEarned; }));
    h.Frames(2);
    EXPECT_EQ(paid, 1);
    h.adSdk->PressClose();
    h.Frames(10);
    EXPECT_EQ(paid, 1);
}

TEST_F(AdServiceTest, NotReadyInterstitialSendsTheEventAndShowsNothing) {
    // No request is ever filled, so the service is ready but has no ad. The coroutine must then
    // finish within one frame instead of waiting for a load.
    h.adSdk->Settings().fillRate = 0;
    Start();
    h.RecordEvents();
    bool done = false;
    h.routines.StartRoutine([](AdService* a, bool* d) -> engine::Routine {
        co_await a->CoShowInterstitial();
        *d = true;
    }(ads, &done));
    h.Frame();
    EXPECT_TRUE(done);
    EXPECT_FALSE(ads->LastAdShown());
    EXPECT_EQ(EventCount("ov_interstitial_not_ready"), 1);
}

TEST_F(AdServiceTest, BannerClicksCountOncePerImpressionAndZeroRevenueIsNotReported) {
    h.adSdk->Settings().bannerRefreshSeconds = 1;
    Start();
    ASSERT_TRUE(RunUntil([&] { return h.adSdk->BannerShown(); }));
    h.RecordEvents();
    h.adSdk->PressBanner();
    h.adSdk->PressBanner();
    EXPECT_EQ(EventCount("ov_ad_click"), 1);
    // A paid impression starts a new count.
    const int revenues = EventCount("ov_revenue", "banner");
    // 61 frames are just over the refresh time of one second, which gives exactly one new
    // impression.
    h.Frames(61);
    EXPECT_EQ(EventCount("ov_revenue", "banner"), revenues + 1);
    h.adSdk->PressBanner();
    EXPECT_EQ(EventCount("ov_ad_click"), 2);
    // An impression that pays nothing is not reported, yet it too starts a new count.
    h.adSdk->Settings().bannerRevenue = 0;
    h.Frames(61);
    EXPECT_EQ(EventCount("ov_revenue", "banner"), revenues + 1);
    h.adSdk->PressBanner();
    EXPECT_EQ(EventCount("ov_ad_click"), 3);
}

TEST_F(AdServiceTest, NoSdkKeySkipsTheStart) {
    // Replacing the factory here works because the keys are not fetched before the start.
    h.context.adKeys = [] { return std::make_unique<Orvell::AdKeys>(); };
    Start();
    EXPECT_TRUE(h.log.Contains("no mediation SDK key"));
    // Two seconds are well beyond the 0.1 for the start and 0.5 for a load set in the fixture, so
    // an ad would be ready by now if the SDK had started.
    h.Frames(120);
    EXPECT_FALSE(ads->InterstitialReady());
    EXPECT_FALSE(h.adSdk->IsInitialized());
}

}  // namespace
