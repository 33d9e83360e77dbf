// The ad network stand-in: loads with latency and fill, the placeholder's close rules, rewards only
// for watching to the end, faults, and a row in the events table for every call.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "engine/platform/Device.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/sdk/AdNetworkSdk.h"
#include "engine/sdk/AdPlaceholderView.h"
#include "engine/sdk/DeviceServicesSdk.h"
#include "engine/sdk/EventLog.h"
#include "engine/ui/Button.h"

namespace {

using namespace engine::sdk;

constexpr const char* kUnit = "0123456789abcdef";

class AdNetworkSdkTest : public ::testing::Test {
protected:
    AdNetworkSdkTest() {
        // A random suffix gives each fixture its own directory and event log.
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("brawnfire-adsdk-" + std::to_string(rd()));
        log.Open(dir);
        engine::Device::Reset();
        AdNetworkSettings s;
        s.initializeSeconds = 0.5f;
        s.loadLatencySeconds = 1;
        sdk = std::make_unique<AdNetworkSdk>(&log, s);
        // Builds a handler that records "what:placement", for example "loaded:interstitial", and
        // adds up the revenue. It keeps the pointer to the text, so pass string literals.
        auto count = [this](const char* what) {
            return [this, what](const std::string&, const AdInfo& info) {
                events.push_back(std::string(what) + ":" + info.placement);
                revenue += info.revenue;
            };
        };
        // Both formats write into one list in order of arrival, which lets tests check the latest
        // event with events.back().
        for (FullScreenAdEvents* e : {&sdk->InterstitialEvents(), &sdk->RewardedEvents()}) {
            e->loaded = count("loaded");
            e->hidden = count("hidden");
            e->revenuePaid = count("revenue");
            e->displayFailed = count("displayFailed");
            e->rewardReceived = count("reward");
            e->loadFailed = [this](const std::string&, int code) {
                events.push_back("loadFailed:" + std::to_string(code));
            };
        }
    }
    ~AdNetworkSdkTest() override {
        // Closed before the directory is removed, since some platforms refuse to delete an open
        // file.
        log.Close();
        std::filesystem::remove_all(dir);
        engine::Device::Reset();
    }
    // Brings the SDK to its initialized state, which the load tests need first. A failed ASSERT
    // here leaves this helper but not the calling test.
    void Start() {
        sdk->SetSdkKey("abcdefghijklmnopqrstuvwxyz");
        ASSERT_TRUE(sdk->InitializeSdk());
        Advance(0.5f);
        ASSERT_TRUE(sdk->IsInitialized());
    }
    void Advance(float seconds) {
        // Steps at 60 frames a second. The small tolerance keeps accumulated rounding from adding
        // a frame: 0.5 s is 30 steps, not 31.
        for (float t = 0; t < seconds - 1e-4f; t += 1.0f / 60) sdk->Advance(1.0f / 60);
    }

    std::filesystem::path dir;
    EventLog log;
    std::unique_ptr<AdNetworkSdk> sdk;
    std::vector<std::string> events;
    double revenue = 0;
};

TEST_F(AdNetworkSdkTest, StartNeedsAKeyAndTakesItsTime) {
    std::string why;
    EXPECT_FALSE(sdk->InitializeSdk(&why));
    EXPECT_EQ(why, "no SDK key set");
    sdk->SetSdkKey("abcdefghijklmnopqrstuvwxyz");
    EXPECT_TRUE(sdk->InitializeSdk());
    Advance(0.4f);
    EXPECT_FALSE(sdk->IsInitialized());
    // 24 frames and then 6 more reach the configured 0.5 s.
    Advance(0.1f);
    EXPECT_TRUE(sdk->IsInitialized());
    // The key is recorded masked, never in full.
    for (const EventRow& row : EventLog::ReadAll(log.FilePath())) {
        EXPECT_EQ(row.source, "ads");
        EXPECT_EQ(row.params.find("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << row.params;
    }
}

TEST_F(AdNetworkSdkTest, LoadsFillAfterTheLatencyAtTheFillRate) {
    Start();
    sdk->LoadInterstitial(kUnit);
    Advance(0.9f);
    EXPECT_FALSE(sdk->IsInterstitialReady(kUnit));
    // The two steps add up to 1.1 s, just past the latency of 1 s.
    Advance(0.2f);
    EXPECT_TRUE(sdk->IsInterstitialReady(kUnit));
    EXPECT_FALSE(sdk->IsInterstitialReady("another unit"));

    sdk->Settings().fillRate = 0.5f;
    int filled = 0;
    for (int i = 0; i < 200; ++i) {
        sdk->LoadRewarded(kUnit);
        Advance(1.05f);
        if (sdk->IsRewardedReady(kUnit)) {
            ++filled;
            // Showing and closing uses up the filled ad, so that the next round counts a new load
            // and not the old one.
            sdk->ShowRewarded(kUnit);
            sdk->PressClose();
        }
    }
    // At a rate of 0.5, about 100 of 200 loads fill, with a standard deviation near 7. The bounds
    // lie 30 away on both sides, so chance failures are very rare.
    EXPECT_GT(filled, 70);
    EXPECT_LT(filled, 130);
}

TEST_F(AdNetworkSdkTest, InterstitialClosesAfterItsCountdownAndPaysOnShow) {
    Start();
    sdk->LoadInterstitial(kUnit);
    Advance(1.1f);
    sdk->ShowInterstitial(kUnit);
    EXPECT_TRUE(sdk->Shown().visible);
    // Revenue is reported when the ad is shown, without waiting for it to close.
    EXPECT_EQ(events.back(), "revenue:interstitial");
    sdk->PressClose();  // not yet: the countdown runs
    // The countdown lasts 5 s: at 4.9 s the press is still ignored, and at 5.05 s it closes the
    // ad.
    Advance(4.9f);
    sdk->PressClose();
    EXPECT_TRUE(sdk->Shown().visible);
    Advance(0.15f);
    sdk->PressClose();
    EXPECT_FALSE(sdk->Shown().visible);
    EXPECT_EQ(events.back(), "hidden:interstitial");
    // Shown once: not ready again until reloaded; a show now fails.
    EXPECT_FALSE(sdk->IsInterstitialReady(kUnit));
    sdk->ShowInterstitial(kUnit);
    EXPECT_EQ(events.back(), "displayFailed:interstitial");
}

TEST_F(AdNetworkSdkTest, RewardOnlyWhenWatchedToTheEnd) {
    Start();
    for (bool watch : {false, true}) {
        events.clear();
        sdk->LoadRewarded(kUnit);
        Advance(1.1f);
        sdk->ShowRewarded(kUnit);
        // 8.05 s is just past the full length, and 3 s leaves early.
        Advance(watch ? 8.05f : 3);
        sdk->PressClose();  // a rewarded ad may be closed at any time
        EXPECT_FALSE(sdk->Shown().visible);
        EXPECT_EQ(std::count(events.begin(), events.end(), "reward:rewarded"), watch ? 1 : 0);
        // The reward, when earned, comes before the hidden event, so an app can rely on having it
        // by the time the ad closes.
        EXPECT_EQ(events.back(), "hidden:rewarded");
    }
}

TEST_F(AdNetworkSdkTest, FaultsFailLoadsLoseTheCloseOrCutTheNetwork) {
    Start();
    // The order matters: the last row loads successfully and leaves an interstitial ready for the
    // NeverClose check below. An unreachable device gives the same code as the Offline fault.
    const struct {
        AdFault fault;
        bool deviceOnline;
        const char* expected;
    } loads[] = {{AdFault::FailLoads, true, "loadFailed:-1"},
                 {AdFault::Offline, true, "loadFailed:-1009"},
                 {AdFault::None, false, "loadFailed:-1009"},
                 {AdFault::None, true, "loaded:interstitial"}};
    for (const auto& c : loads) {
        sdk->SetFault(c.fault);
        engine::Device::SetNetworkReachable(c.deviceOnline);
        sdk->LoadInterstitial(kUnit);
        Advance(1.1f);
        EXPECT_EQ(events.back(), c.expected) << ToString(c.fault);
    }
    sdk->SetFault(AdFault::NeverClose);
    sdk->ShowInterstitial(kUnit);
    Advance(5.1f);
    sdk->PressClose();
    EXPECT_FALSE(sdk->Shown().visible);                // the view goes ...
    EXPECT_EQ(events.back(), "revenue:interstitial");  // ... and the app is never told
    int hiddenRows = 0;
    for (const EventRow& row : EventLog::ReadAll(log.FilePath()))
        if (row.name == "interstitial_hidden") ++hiddenRows;
    // The log still records the close that the callback withheld, so the table shows what the app
    // missed.
    EXPECT_EQ(hiddenRows, 1);
}

TEST_F(AdNetworkSdkTest, SimulatedViewerClosesOrSkips) {
    Start();
    for (bool watch : {true, false}) {
        events.clear();
        // The simulated viewer closes the ad without PressClose. The second argument decides
        // whether it watches to the end or skips.
        sdk->SetSimulatedViewer(true, watch);
        sdk->LoadRewarded(kUnit);
        Advance(1.1f);
        sdk->ShowRewarded(kUnit);
        // Longer than the 8 s or so that a full watch takes, so both kinds of viewer have
        // finished.
        Advance(9);
        EXPECT_FALSE(sdk->Shown().visible);
        EXPECT_EQ(std::count(events.begin(), events.end(), "reward:rewarded"), watch ? 1 : 0);
    }
}

TEST_F(AdNetworkSdkTest, PlaceholderShowsTheFormatCountdownAndClose) {
    engine::SceneManager scenes;
    AdPlaceholderView view(scenes, *sdk);
    Start();
    sdk->LoadInterstitial(kUnit);
    Advance(1.1f);
    sdk->ShowInterstitial(kUnit);
    Advance(1.1f);
    EXPECT_TRUE(view.AdVisible());
    EXPECT_NE(view.TitleText().find("Interstitial"), std::string::npos);
    // 1.1 s of the 5 s have passed, and the remaining 3.9 s are shown rounded up.
    EXPECT_EQ(view.CountdownText(), "Close in 4 s");
    EXPECT_FALSE(scenes.FindScene("AdNetworkStandIn")->Find("AdCanvas/Advertisement/Close")->ActiveSelf());
    Advance(4);
    EXPECT_EQ(view.CountdownText(), "Close to continue");
    engine::Node* close = scenes.FindScene("AdNetworkStandIn")->Find("AdCanvas/Advertisement/Close");
    ASSERT_TRUE(close && close->ActiveSelf());
    // Goes through the real button, so this also checks that the view passes the press on to the
    // SDK.
    close->GetComponent<engine::Button>()->Press();
    EXPECT_FALSE(view.AdVisible());
    EXPECT_EQ(events.back(), "hidden:interstitial");
}

TEST(DeviceServicesSdkTest, ReviewFlowFinishesOnTheFrameClockAndVibrationsAreCounted) {
    ReviewSdk review(nullptr);
    auto request = review.RequestReviewFlow();
    review.Advance(0.2f);
    EXPECT_FALSE(request->IsDone());
    // The request is still open after 0.2 s and done after 0.3 s of advanced time; no real time
    // has to pass.
    review.Advance(0.1f);
    ASSERT_TRUE(request->IsDone());
    EXPECT_EQ(request->Error(), ReviewErrorCode::NoError);
    auto launch = review.LaunchReviewFlow(ReviewInfo{});  // no info from a request: invalid
    review.Advance(1);
    EXPECT_EQ(launch->Error(), ReviewErrorCode::InvalidRequest);

    VibrationSdk vibration(nullptr, false);
    std::string why;
    EXPECT_FALSE(vibration.Vibrate(100, &why));
    EXPECT_EQ(why, "the device has no vibrator");
    vibration.SetHasVibrator(true);
    EXPECT_TRUE(vibration.Vibrate(100));
    EXPECT_TRUE(vibration.VibrateDefault());
    // The refused call isn't counted, just the two accepted ones.
    EXPECT_EQ(vibration.VibrationCount(), 2);
}

}  // namespace
