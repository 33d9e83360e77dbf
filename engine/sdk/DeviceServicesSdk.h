#pragma once
// Local stand-ins for two phone services: the in-app review service (a request-review-flow and a
// launch-review-flow operation, each finishing after a short time on the frame clock with an error
// code) and the operating system's vibration service (has vibrator, vibrate for N milliseconds,
// the device's default vibration). Neither can show or shake anything on a desktop: each call logs
// what a phone would do and is appended to the EventLog (source "device"). Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/AsyncOperation.h"

namespace engine::sdk {

class EventLog;

enum class ReviewErrorCode {
    NoError,
    PlayStoreNotFound,
    InvalidRequest,
    ErrorOperationNotAllowed,
    InternalError
};
const char* ToString(ReviewErrorCode code);

// What the review flow hands from the request to the launch.
struct ReviewInfo {
    int id = 0;
};

class ReviewOperation : public AsyncOperation {
public:
    ReviewErrorCode Error() const { return error_; }
    const ReviewInfo& Info() const { return info_; }

private:
    friend class ReviewSdk;
    ReviewErrorCode error_ = ReviewErrorCode::NoError;
    ReviewInfo info_;
    float remaining_ = 0;
};

class ReviewSdk {
public:
    explicit ReviewSdk(EventLog* log) : log_(log) {}

    std::shared_ptr<ReviewOperation> RequestReviewFlow();
    std::shared_ptr<ReviewOperation> LaunchReviewFlow(const ReviewInfo& info);
    // Finishes due operations.
    void Advance(float unscaledDeltaTime);

    // For tests: the error the next operations report, and how long they take.
    void FailRequest(ReviewErrorCode error) { requestError_ = error; }
    void FailLaunch(ReviewErrorCode error) { launchError_ = error; }
    void SetLatency(float seconds) { latency_ = seconds; }
    int LaunchedCount() const { return launched_; }  // launch requests, failed or not

private:
    std::shared_ptr<ReviewOperation> Start(const char* name, ReviewErrorCode error);

    EventLog* log_;
    std::vector<std::shared_ptr<ReviewOperation>> pending_;
    ReviewErrorCode requestError_ = ReviewErrorCode::NoError;
    ReviewErrorCode launchError_ = ReviewErrorCode::NoError;
    float latency_ = 0.25f;
    int nextId_ = 1;
    int launched_ = 0;
};

class VibrationSdk {
public:
    explicit VibrationSdk(EventLog* log, bool hasVibrator = true) : log_(log), hasVibrator_(hasVibrator) {}

    bool HasVibrator() const { return hasVibrator_; }
    // False (with the reason) when the service refused; nothing vibrates then.
    bool Vibrate(int milliseconds, std::string* why = nullptr);
    bool VibrateDefault(std::string* why = nullptr);

    // For tests.
    void SetHasVibrator(bool has) { hasVibrator_ = has; }
    void FailVibrations(bool fail) { fail_ = fail; }
    int VibrationCount() const { return count_; }
    int LastMilliseconds() const { return lastMilliseconds_; }

private:
    bool Fire(int milliseconds, std::string* why);

    EventLog* log_;
    bool hasVibrator_;
    bool fail_ = false;
    int count_ = 0;
    int lastMilliseconds_ = 0;
};

}  // namespace engine::sdk
