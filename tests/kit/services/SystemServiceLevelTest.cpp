// Level timing and events, the interstitial and store-review decision, rewarded ads.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/kit/services/ServicesHarness.h"

namespace services_test {
namespace {

// Plays levels, ads and vibration through the service with fake ad, overlay and resolution
// services in place of real ones. SetUp connects the fakes before Start and seeds 100 seconds of
// play time. The tests then move time with explicit frame steps and compare the fakes' counters,
// the recorded events, the log and the stored record. Routines are driven by Run, which steps
// frames until they end. Two tests build a harness of their own, because one needs other play
// times at the start and the other needs no ad service.
struct LevelFixture : ::testing::Test {
    // The order matters: the fakes and the record must be in place before Start, which loads the
    // record and already uses the resolution service.
    void SetUp() override {
        h.service->SetAdService(&ads);
        h.service->SetOverlays(&overlays);
        h.service->SetResolution(&resolution);
        h.StoreRecord(R"({"testGroupAssigned":true,"totalPlayTime":100})");
        h.Start();
        cloud = &h.RecordEvents();
    }
    // Runs the routine to its end (at most a few hundred frames).
    void Run(engine::Routine routine) {
        auto handle = h.routines.StartRoutine(std::move(routine));
        // The limit keeps a routine that never ends from hanging the test run.
        for (int i = 0; i < 300 && h.routines.IsRunning(handle); ++i) h.Frame();
        // A failed ASSERT leaves just this helper, not the calling test, so the caller's later
        // checks still run and may fail as well.
        ASSERT_FALSE(h.routines.IsRunning(handle));
    }

    ServicesHarness h;
    FakeAdService ads;
    FakeOverlays overlays;
    FakeResolution resolution;
    RecordingCloud* cloud = nullptr;
};

using LevelEventTest = LevelFixture;

TEST_F(LevelEventTest, EndAndFailEventsCarryTheThreeLevelParameters) {
    h.service->OnLevelStart();
    // 0.25 has an exact binary form, so four steps add up to exactly 1.0 and the checks below can
    // compare without a tolerance.
    h.Frames(4, 0.25f);  // one second in four frames
    struct Case {
        std::function<void(SystemService&, bool)> call;
        std::string event;
        std::string logLine;
    };
    // The past variants share the log line of their plain counterparts and differ in the event
    // name, so the name is what tells them apart in analytics.
    const Case cases[] = {
        {[](SystemService& s, bool send) { s.OnLevelEnd(send); }, "LevelEnd",
         "LevelEnd: t=1.000 avgFrameTime=250.00"},
        {[](SystemService& s, bool send) { s.OnPastLevelEnd(send); }, "ov_past_level_end",
         "LevelEnd: t=1.000 avgFrameTime=250.00"},
        {[](SystemService& s, bool send) { s.OnLevelFail(send); }, "ov_level_fail",
         "LevelFail: t=1.000 avgFrameTime=250.00"},
        {[](SystemService& s, bool send) { s.OnPastLevelFail(send); }, "ov_past_level_fail",
         "LevelFail: t=1.000 avgFrameTime=250.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        h.log.Clear();
        cloud->events.clear();
        c.call(*h.service, true);
        EXPECT_TRUE(h.log.Contains(c.logLine));
        ASSERT_EQ(cloud->events.size(), 1u);
        const Analytics::Event& e = cloud->events[0];
        EXPECT_EQ(RecordingCloud::Name(e), c.event);
        ASSERT_EQ(e.Parameters().size(), 3u);
        EXPECT_EQ(e.Parameters()[0].CustomName(), "level_time");
        EXPECT_EQ(e.Parameters()[0].FloatValue(), 1.0);
        EXPECT_EQ(e.Parameters()[1].CustomName(), "avg_frame_time");
        // The event carries seconds, while the log line shows the same average in milliseconds:
        // 0.25 against 250.00.
        EXPECT_EQ(e.Parameters()[1].FloatValue(), 0.25);
        EXPECT_EQ(e.Parameters()[2].CustomName(), "total_play_time");
        // The 100 seconds from the seeded record plus the one second played here.
        EXPECT_EQ(e.Parameters()[2].FloatValue(), 101.0);
        for (const auto& p : e.Parameters()) EXPECT_EQ(p.ValueType(), Analytics::ValueType::Float);

        cloud->events.clear();
        // The flag controls sending, so a call with false must leave the event list empty.
        c.call(*h.service, false);  // logged, not sent
        EXPECT_TRUE(cloud->events.empty());
    }
    // End and fail leave the level timer running.
    EXPECT_EQ(h.service->LevelTime(), 1.0f);
}

// No frame passes between start and end, so the average has a frame count of zero under it. The
// result must be 0, not the not-a-number value of 0 / 0.
TEST_F(LevelEventTest, LevelEndingInItsFirstFrameReportsZeroFrameTime) {
    h.service->OnLevelStart();
    cloud->events.clear();
    h.service->OnLevelEnd(true);
    EXPECT_TRUE(h.log.Contains("LevelEnd: t=0.000 avgFrameTime=0.00"));
    ASSERT_EQ(cloud->events.size(), 1u);
    EXPECT_EQ(cloud->events[0].Parameters()[1].FloatValue(), 0.0);
}

TEST_F(LevelEventTest, LevelStartDecidesTheResolutionOnlyAfterEightSeconds) {
    struct Case {
        int frames;
        float dt;
        bool decides;
    };
    // 79 x 0.1 s is 7.9 s (just under); 32 x 0.25 s is exactly 8 s.
    for (Case c : {Case{79, 0.1f, false}, Case{32, 0.25f, true}}) {
        SCOPED_TRACE(c.frames);
        // Starts this case from a zeroed timer. Without it the second case would add its 8 seconds
        // to what the first one left.
        h.service->OnLevelStart();
        resolution.decisions.clear();
        cloud->events.clear();
        h.log.Clear();
        h.Frames(c.frames, c.dt);
        // Read before the second OnLevelStart, so it can be compared with both the event parameter
        // and the saved record.
        double played = h.service->GetSaveData().totalPlayTime;

        h.service->OnLevelStart();
        // The limit is inclusive: exactly 8 s leads to a decision, 7.9 s does not.
        EXPECT_EQ(resolution.decisions.size(), c.decides ? 1u : 0u);
        EXPECT_EQ(h.log.Contains("LevelStart: t="), c.decides);
        if (c.decides) {
            // The resolution service gets the average in milliseconds: 8 s over 32 frames is 250.
            EXPECT_DOUBLE_EQ(resolution.decisions[0], 250.0);
            EXPECT_TRUE(h.log.Contains("LevelStart: t=8.000 avgFrameTime=250.00"));
        }
        // Either way: timer reset, event sent, record saved.
        EXPECT_EQ(h.service->LevelTime(), 0);
        EXPECT_EQ(h.service->LevelFrames(), 0);
        std::vector<std::string> names = cloud->Names();
        // The event of the first OnLevelStart was cleared above, so the one counted here belongs
        // to the second call.
        EXPECT_EQ(std::count(names.begin(), names.end(), "LevelStart"), 1);
        const Analytics::Event* start = cloud->Last("LevelStart");
        ASSERT_NE(start, nullptr);
        ASSERT_EQ(start->Parameters().size(), 1u);
        EXPECT_EQ(start->Parameters()[0].CustomName(), "total_play_time");
        EXPECT_EQ(start->Parameters()[0].FloatValue(), played);
        EXPECT_EQ(h.StoredRecord()["totalPlayTime"].get<double>(), played);
    }
}

TEST_F(LevelEventTest, PlayTimeStopsWhileAnAdPlaysAndFrameStepsAreCapped) {
    double start = h.service->GetSaveData().totalPlayTime;
    h.Frame(1.0f);  // capped to the maximum step
    // A one-second frame adds just the maximum step to the play time, so a long stall does not
    // count in full. The small tolerance allows for float steps added to a double total.
    EXPECT_NEAR(h.service->GetSaveData().totalPlayTime - start, engine::Time::maximumDeltaTime(), 1e-6);
    ads.playing = true;
    float level = h.service->LevelTime();
    float timer = h.service->InterstitialTimer();
    h.Frames(10);
    EXPECT_EQ(h.service->LevelTime(), level);
    EXPECT_EQ(h.service->InterstitialTimer(), timer);
    // The capped frame before the ad is counted too, so the ad service must have been updated in
    // the ten frames of the ad as well.
    EXPECT_GT(ads.updates, 10);  // the ad service is still updated
}

using InterstitialTest = LevelFixture;

TEST_F(InterstitialTest, ReviewIsRequestedOnceAtTheThresholdInsteadOfAnInterstitial) {
    ads.interstitialReady = true;
    struct Case {
        double playTime;
        bool review;
    };
    // One second below the threshold and exactly on it, which shows that 1200 itself already
    // counts.
    for (Case c : {Case{1199, false}, Case{1200, true}}) {
        SCOPED_TRACE(c.playTime);
        // The play time is read from the record at Start, so each case needs a harness that has
        // not started yet. The fixture's own one already runs with 100 seconds.
        ServicesHarness run;
        FakeAdService runAds;
        runAds.interstitialReady = true;
        FakeOverlays runOverlays;
        run.service->SetAdService(&runAds);
        run.service->SetOverlays(&runOverlays);
        run.StoreRecord(R"({"testGroupAssigned":true,"totalPlayTime":)" + std::to_string(c.playTime) + "}");
        run.Start();
        auto& runCloud = run.RecordEvents();
        run.Frame(0);  // a frame without time: play time stays exactly at the threshold
        // An interval of 0 means the timer cannot hold the interstitial back, so the play time
        // alone decides between review and ad.
        auto handle = run.routines.StartRoutine(run.service->CoTryShowInterstitial(0));
        for (int i = 0; i < 20 && run.routines.IsRunning(handle); ++i) run.Frame(0);
        ASSERT_FALSE(run.routines.IsRunning(handle));

        EXPECT_EQ(runOverlays.reviews, c.review ? 1 : 0);
        EXPECT_EQ(runAds.interstitialRequests, c.review ? 0 : 1);
        // A review takes the place of the ad, so the caller is told that no interstitial was
        // shown.
        EXPECT_EQ(run.service->LastInterstitialShown(), !c.review);
        EXPECT_EQ(runCloud.Last("ov_store_review") != nullptr, c.review);
        EXPECT_EQ(run.log.Contains("StoreReview: 1200 >= 1200"), c.review);
        // The default covers the 1199 case, whose seeded record has no such key. In the other case
        // the flag is saved, so the request is remembered beyond this run.
        EXPECT_EQ(run.StoredRecord().value("reviewRequested", false), c.review);

        // The next level end shows an interstitial; no review is asked again.
        handle = run.routines.StartRoutine(run.service->CoTryShowInterstitial(0));
        for (int i = 0; i < 20 && run.routines.IsRunning(handle); ++i) run.Frame(0);
        EXPECT_EQ(runOverlays.reviews, c.review ? 1 : 0);
        // In the 1200 case the play time still meets the threshold, so it is the remembered
        // request that lets the ad through this time.
        EXPECT_TRUE(run.service->LastInterstitialShown());
    }
}

TEST_F(InterstitialTest, ShownInterstitialResetsTheTimerAndNotReadyLeavesItRunning) {
    h.Frames(40, 1.0f / 20);  // two seconds
    float timer = h.service->InterstitialTimer();
    // 1/20 has no exact binary form, so forty steps come only close to 2.
    ASSERT_NEAR(timer, 2.0f, 1e-4);

    // Interval not reached: nothing asked.
    Run(h.service->CoTryShowInterstitial(30));
    EXPECT_EQ(ads.interstitialRequests, 0);
    EXPECT_FALSE(h.service->LastInterstitialShown());

    // Not ready: asked, nothing shown, timer keeps counting.
    float before = h.service->InterstitialTimer();
    // About two seconds have passed against an interval of 1, so the ad service is asked. Its
    // refusal must not restart the wait.
    Run(h.service->CoTryShowInterstitial(1));
    EXPECT_EQ(ads.interstitialRequests, 1);
    EXPECT_FALSE(h.service->LastInterstitialShown());
    EXPECT_GE(h.service->InterstitialTimer(), before);

    // Ready: shown, timer starts over (the frames of the ad itself are not counted).
    ads.interstitialReady = true;
    Run(h.service->CoTryShowInterstitial(1));
    EXPECT_EQ(ads.interstitialRequests, 2);
    EXPECT_TRUE(h.service->LastInterstitialShown());
    // The timer stood above two seconds before the ad, so a value this small can only come from a
    // reset.
    EXPECT_LT(h.service->InterstitialTimer(), 0.1f);
}

TEST_F(InterstitialTest, NoConnectionWindowIsAskedFirst) {
    h.service->InitNoConnectionWindow(60);
    EXPECT_EQ(overlays.tolerance, 60);
    // The interval of 1000 is far from reached, so the window is shown even when no interstitial
    // is due.
    Run(h.service->CoTryShowInterstitial(1000));
    EXPECT_EQ(overlays.windowShows, 1);
    h.Frame();
    EXPECT_GT(overlays.windowUpdates, 0);
}

TEST_F(InterstitialTest, WithoutAnAdServiceNothingIsShownOrReady) {
    // No ad service is connected here, unlike in the fixture's harness.
    ServicesHarness plain;
    plain.Start();
    plain.Frames(10, 0.2f);
    float timer = plain.service->InterstitialTimer();
    auto handle = plain.routines.StartRoutine(plain.service->CoTryShowInterstitial(0));
    // One frame is enough: without an ad service the routine must end at once and not wait for
    // one.
    plain.Frame(0);
    EXPECT_FALSE(plain.routines.IsRunning(handle));
    EXPECT_FALSE(plain.service->LastInterstitialShown());
    // Nothing was shown, so the time already gathered must not be thrown away.
    EXPECT_EQ(plain.service->InterstitialTimer(), timer);
    handle = plain.routines.StartRoutine(plain.service->CoShowRewarded());
    plain.Frame(0);
    EXPECT_FALSE(plain.routines.IsRunning(handle));
    EXPECT_FALSE(plain.service->LastRewardedReceived());
    EXPECT_FALSE(plain.service->RewardedReady());
    EXPECT_FALSE(plain.service->InterstitialReady());
}

TEST_F(InterstitialTest, RewardedRoutineRunsTheAdServicesToItsEnd) {
    ads.rewardedReady = true;
    Run(h.service->CoShowRewarded());
    // The result is read after the routine has ended, since the routine itself returns no value to
    // its caller.
    EXPECT_TRUE(h.service->LastRewardedReceived());
    h.service->LoadRewarded();
    EXPECT_EQ(ads.rewardedLoads, 1);
}

TEST_F(LevelEventTest, VibrationFollowsTheStoredSetting) {
    // The stored record lacks the key: vibration is off.
    h.service->VibrateWeak();
    h.service->VibrateStrong();
    EXPECT_EQ(overlays.weak + overlays.strong, 0);
    h.service->SetEnableVibration(true);
    // The setting is written to the store by the setter itself, with no separate save.
    EXPECT_TRUE(h.StoredRecord()["vibrationEnabled"].get<bool>());
    // One call goes through the Vibrator object and one through the service, and both obey the
    // same setting.
    h.service->Vibrator().VibrateWeak();
    h.service->VibrateStrong();
    EXPECT_EQ(overlays.weak, 1);
    EXPECT_EQ(overlays.strong, 1);
}

TEST_F(LevelEventTest, ShadowDistanceOverrideIsReapplied) {
    h.service->SetShadowDistanceOverride(40);
    EXPECT_EQ(h.service->ShadowDistanceOverride(), 40);
    h.service->ClearShadowDistanceOverride();
    // 0 is the value for no override.
    EXPECT_EQ(h.service->ShadowDistanceOverride(), 0);
    // One update for setting and one for clearing, so the change takes effect without waiting for
    // another event.
    EXPECT_EQ(resolution.shadowUpdates, 2);
}

}  // namespace
}  // namespace services_test
