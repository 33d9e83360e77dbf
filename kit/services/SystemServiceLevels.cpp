// Level timing and events, and the advertising decision between levels.
#include "engine/core/Format.h"
#include "kit/services/SystemService.h"

namespace Orvell::HyperCasual {

using engine::Log;
using engine::Format::F;

namespace {
// Shorter measurements say too little about the frame rate to change the resolution.
constexpr float kMinResolutionMeasureSeconds = 8.0f;
}  // namespace

// A level that ends in the frame it started has no frames yet: report 0 rather than NaN.
double SystemService::AvgFrameTimeMs() const {
    // The cast to double comes before the multiplication, so 30 s over 1800 frames gives 16.67 ms.
    return levelFrames_ > 0 ? static_cast<double>(levelTime_) * 1000.0 / levelFrames_ : 0.0;
}

std::string SystemService::LevelLogLine(const char* label) const {
    return std::string(label) + "t=" + F(levelTime_, 3) + " avgFrameTime=" + F(AvgFrameTimeMs(), 2);
}

std::vector<Analytics::Param> SystemService::LevelParameters() const {
    // This average is in seconds, unlike AvgFrameTimeMs: 30 s over 1800 frames is sent as about
    // 0.0167, while the log line shows 16.67.
    float avgFrameTime = levelFrames_ > 0 ? levelTime_ / static_cast<float>(levelFrames_) : 0.0f;
    return {Analytics::Param("level_time", static_cast<double>(levelTime_)),
            Analytics::Param("avg_frame_time", static_cast<double>(avgFrameTime)),
            Analytics::Param("total_play_time", saveData_.totalPlayTime)};
}

void SystemService::OnLevelStart(bool sendEvent) {
    // The counters still hold the previous level here, so its average must be read before the
    // reset below. A level of 7.9 s changes nothing and logs nothing.
    if (levelTime_ >= kMinResolutionMeasureSeconds) {
        resolution_->TryChangeResolution(AvgFrameTimeMs());
        Log::Info(LevelLogLine("LevelStart: "));
    }
    // The end and fail handlers leave the counters alone; this is where a new measurement begins.
    levelTime_ = 0;
    levelFrames_ = 0;
    if (sendEvent)
        analytics_->AddEvent(Analytics::EventType::LevelStart,
                             {Analytics::Param("total_play_time", saveData_.totalPlayTime)});
    Save();
}

void SystemService::OnLevelEnd(bool sendEvent) {
    Log::Info(LevelLogLine("LevelEnd: "));
    if (sendEvent) analytics_->AddEvent(Analytics::EventType::LevelEnd, LevelParameters());
}

// Logs under the same label as OnLevelEnd; only the event name tells the two apart.
// OnPastLevelFail pairs with OnLevelFail in the same way.
void SystemService::OnPastLevelEnd(bool sendEvent) {
    Log::Info(LevelLogLine("LevelEnd: "));
    if (sendEvent) analytics_->AddEvent("ov_past_level_end", LevelParameters());
}

void SystemService::OnLevelFail(bool sendEvent) {
    Log::Info(LevelLogLine("LevelFail: "));
    if (sendEvent) analytics_->AddEvent("ov_level_fail", LevelParameters());
}

void SystemService::OnPastLevelFail(bool sendEvent) {
    Log::Info(LevelLogLine("LevelFail: "));
    if (sendEvent) analytics_->AddEvent("ov_past_level_fail", LevelParameters());
}

engine::Routine SystemService::CoTryShowInterstitial(float interval) {
    // Cleared first, so every path that shows no ad leaves it false, the review path included.
    lastInterstitialShown_ = false;
    if (overlays_->HasNoConnectionWindow()) co_await overlays_->CoTryShowNoConnectionWindow();

    // The review request takes the place of the ad for this call, and reviewRequested limits it to
    // once per saved record.
    if (!saveData_.reviewRequested && saveData_.totalPlayTime >= reviewRequestTimeInSeconds) {
        Log::Info("StoreReview: " + engine::Format::Str(saveData_.totalPlayTime) +
                  " >= " + std::to_string(reviewRequestTimeInSeconds));
        co_await overlays_->CoRequestReview();
        analytics_->AddEvent("ov_store_review");
        // Set only after the request has finished, then saved at once so that a restart does not
        // ask again. interstitialTimer_ is untouched, so the next call can still show an ad.
        saveData_.reviewRequested = true;
        Save();
        co_return;
    }

    if (interstitialTimer_ >= interval) {
        // False fades the BGM out over 0.5 s; sound effects are cut at once either way.
        if (Orvell::SoundManager* sound = soundManager.Get()) sound->StopAll(false);
        co_await adService_->CoShowInterstitial();
        // Only an ad that was shown restarts the timer. After a failed attempt the time already
        // gathered stays, and the next call may try again.
        if (adService_->LastAdShown()) {
            interstitialTimer_ = 0;
            lastInterstitialShown_ = true;
        }
    }
}

engine::Routine SystemService::CoShowRewarded() {
    co_await adService_->CoShowRewarded();
}

}  // namespace Orvell::HyperCasual
