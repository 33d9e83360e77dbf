/*
 * Passes vibration requests to the device service through one shared interval, so a weak vibration
 * can hold back a strong one that follows within 0.125 s. Each public call first takes the
 * interval and then fires.
 */
#include "kit/services/Vibrator.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/sdk/DeviceServicesSdk.h"

namespace Orvell::HyperCasual {

Vibrator::Vibrator(engine::sdk::VibrationSdk* service, Clock clock)
    : service_(service), clock_(std::move(clock)) {
    if (!clock_) {
        clock_ = [] {
            return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        };
    }
    enabled_ = service_ && service_->HasVibrator();
}

bool Vibrator::TakeInterval() {
    const double now = clock_();
    // fired_ lets the first call through whatever the clock reads, even near zero.
    if (fired_ && now - lastFireTime_ < minInterval) return false;
    fired_ = true;
    lastFireTime_ = now;
    return true;
}

void Vibrator::Fire(int milliseconds) {
    if (!service_) return;
    std::string why;
    // Zero selects the service's default vibration instead of a duration.
    bool ok = milliseconds > 0 ? service_->Vibrate(milliseconds, &why) : service_->VibrateDefault(&why);
    if (ok) return;
    std::runtime_error error("Vibrator: " + why);
    engine::Log::Exception(error.what());
    if (onError_) onError_(error);
}

void Vibrator::VibrateWeak() {
    if (TakeInterval()) Fire(AndroidWeakDuration());
}

void Vibrator::VibrateStrong() {
    if (TakeInterval()) Fire(AndroidStrongDuration());
}

void Vibrator::VibrateDefault() {
    if (TakeInterval()) Fire(0);
}

void Vibrator::VibrateSystemApi() {
    // The interval is used up even when the device has no vibrator.
    if (TakeInterval() && enabled_) Fire(0);
}

}  // namespace Orvell::HyperCasual
