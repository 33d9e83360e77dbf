/*
 * Runs the store review as one coroutine in two steps, request then launch, and logs a failure of
 * either step instead of passing it to the caller.
 */
#include "kit/services/StoreReview.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/sdk/DeviceServicesSdk.h"

namespace Orvell {

using engine::Log;
using engine::sdk::ReviewErrorCode;

engine::Routine StoreReview::CoRequestReview(engine::sdk::ReviewSdk* review) {
    if (!review) {
        Log::Error("RequestReviewFlow Error: no review service");
        co_return;
    }
    std::shared_ptr<engine::sdk::ReviewOperation> request = review->RequestReviewFlow();
    co_await request;
    Log::Info("CoAndroidReview: RequestReviewFlow()");
    if (request->Error() != ReviewErrorCode::NoError) {
        Log::Error(std::string("RequestReviewFlow Error: ") + engine::sdk::ToString(request->Error()));
        co_return;
    }
    // The launch needs the info that the request delivered, so it may only follow a request that
    // ended without error.
    std::shared_ptr<engine::sdk::ReviewOperation> launch = review->LaunchReviewFlow(request->Info());
    Log::Info("CoAndroidReview: LauncheReviewFlow()");
    co_await launch;
    if (launch->Error() != ReviewErrorCode::NoError)
        Log::Error(std::string("LaunchReviewFlow Error: ") + engine::sdk::ToString(launch->Error()));
    // Reached after a failed launch too, which then logs both its error and this end line.
    Log::Info(std::string("CoAndroidReview end : ") + engine::sdk::ToString(launch->Error()));
}

}  // namespace Orvell
