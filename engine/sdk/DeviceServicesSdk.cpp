/*
 * Simulates review operations that finish on the frame clock and vibrations that succeed or fail
 * at once, with a log row for each call. A review takes two steps: the request yields an id, and
 * the launch accepts only a positive one. Advance has to be called for either operation to finish.
 */
#include "engine/sdk/DeviceServicesSdk.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/sdk/EventLog.h"

namespace engine::sdk {

const char* ToString(ReviewErrorCode code) {
    switch (code) {
        case ReviewErrorCode::NoError:
            return "NoError";
        case ReviewErrorCode::PlayStoreNotFound:
            return "PlayStoreNotFound";
        case ReviewErrorCode::InvalidRequest:
            return "InvalidRequest";
        case ReviewErrorCode::ErrorOperationNotAllowed:
            return "ErrorOperationNotAllowed";
        case ReviewErrorCode::InternalError:
            return "InternalError";
    }
    return "InternalError";
}

std::shared_ptr<ReviewOperation> ReviewSdk::Start(const char* name, ReviewErrorCode error) {
    auto op = std::make_shared<ReviewOperation>();
    // The outcome is fixed and readable now, although the operation finishes later; changing the
    // error or latency afterwards affects only new operations.
    op->error_ = error;
    op->remaining_ = latency_;
    // Shared with the caller, so the operation lives until it finishes even if the caller drops
    // it.
    pending_.push_back(op);
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    p["error"] = ToString(error);
    if (log_) log_->Append("device", "review", name, p);
    return op;
}

std::shared_ptr<ReviewOperation> ReviewSdk::RequestReviewFlow() {
    auto op = Start("request_review_flow", requestError_);
    // Ids count up from 1 and a failed request uses none. Its info keeps id 0, which
    // LaunchReviewFlow answers with InvalidRequest.
    if (op->error_ == ReviewErrorCode::NoError) op->info_.id = nextId_++;
    return op;
}

std::shared_ptr<ReviewOperation> ReviewSdk::LaunchReviewFlow(const ReviewInfo& info) {
    ReviewErrorCode error = info.id > 0 ? launchError_ : ReviewErrorCode::InvalidRequest;
    auto op = Start("launch_review_flow", error);
    ++launched_;
    if (error == ReviewErrorCode::NoError) {
        Log::Info("ReviewSdk: a phone would show its store's review card here");
    }
    return op;
}

void ReviewSdk::Advance(float dt) {
    for (auto& op : pending_) {
        // A negative step counts as 0, so the remaining time never grows. A latency of 0.25 with
        // steps of 0.1 finishes on the third call.
        op->remaining_ -= dt > 0 ? dt : 0;
        if (op->remaining_ <= 0) op->Finish();
    }
    // Removed after the loop, because erasing inside it would invalidate its iterators.
    std::erase_if(pending_, [](const auto& op) { return op->IsDone(); });
}

// A duration of 0 stands for the default vibration, so Vibrate(0) and VibrateDefault leave the
// same row. A refused call is logged with its error but leaves the count and the last duration
// unchanged.
bool VibrationSdk::Fire(int milliseconds, std::string* why) {
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    p["milliseconds"] = milliseconds;
    if (fail_ || !hasVibrator_) {
        std::string reason =
            fail_ ? "vibration service failed (failure requested)" : "the device has no vibrator";
        if (why) *why = reason;
        p["error"] = reason;
        if (log_) log_->Append("device", "vibrate", "vibrate", p);
        return false;
    }
    ++count_;
    lastMilliseconds_ = milliseconds;
    if (log_) log_->Append("device", "vibrate", "vibrate", p);
    Log::Info("VibrationSdk: a phone would vibrate " +
              (milliseconds > 0 ? std::to_string(milliseconds) + " ms" : std::string("(default)")));
    return true;
}

bool VibrationSdk::Vibrate(int milliseconds, std::string* why) {
    return Fire(milliseconds, why);
}

bool VibrationSdk::VibrateDefault(std::string* why) {
    return Fire(0, why);
}

}  // namespace engine::sdk
