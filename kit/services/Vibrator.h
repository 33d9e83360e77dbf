#pragma once
// Device vibration in two strengths, at most one vibration per 0.125 s (calls in between are
// dropped). Failures of the vibration service are logged at exception level, then passed to
// OnError. One instance per run, owned by the system service's overlays.
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

namespace engine::sdk {
class VibrationSdk;
}

namespace Orvell::HyperCasual {

class Vibrator {
public:
    using Clock = std::function<double()>;  // seconds

    static constexpr double minInterval = 0.125;

    // Asks the service once whether the device has a vibrator. service may be null (no vibrator).
    // clock defaults to the wall clock.
    explicit Vibrator(engine::sdk::VibrationSdk* service, Clock clock = {});

    bool Enabled() const { return enabled_; }
    int AndroidWeakDuration() const { return 5; }
    int AndroidStrongDuration() const { return 100; }
    bool IosOldVibratorReplacementEnabled() const { return false; }
    bool IosHasOldVibrator() const { return false; }
    void SetOnError(std::function<void(const std::runtime_error&)> onError) { onError_ = std::move(onError); }

    void VibrateWeak();
    void VibrateStrong();
    void VibrateDefault();
    void VibrateSystemApi();

private:
    bool TakeInterval();
    void Fire(int milliseconds);

    engine::sdk::VibrationSdk* service_;
    Clock clock_;
    bool enabled_ = false;
    bool fired_ = false;
    double lastFireTime_ = 0;
    std::function<void(const std::runtime_error&)> onError_;
    std::vector<int64_t> androidWeak3Pattern_;
};

}  // namespace Orvell::HyperCasual
