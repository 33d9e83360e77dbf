#pragma once
// Small synthesis kit for the game's sound effects: noise, filters, envelopes, oscillators.
// Everything is deterministic (seeded noise), so the same build writes the same files.
#include <cmath>
#include <cstdint>
#include <vector>

namespace soundgen {

inline constexpr int kRate = 22050;
inline constexpr double kPi = 3.14159265358979323846;

using Buffer = std::vector<float>;

inline Buffer MakeBuffer(double seconds) {
    return Buffer(static_cast<size_t>(seconds * kRate), 0.0f);
}
inline double TimeOf(size_t i) {
    return static_cast<double>(i) / kRate;
}

// xorshift32: white noise in [-1, 1].
class Noise {
public:
    explicit Noise(uint32_t seed) : s_(seed ? seed : 1) {}
    float Next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return static_cast<float>(s_ / 2147483647.5 - 1.0);
    }
    // Uniform in [0, 1).
    double Uniform() { return (Next() + 1.0) * 0.5 * 0.9999999; }

private:
    uint32_t s_;
};

// RBJ biquad; coefficients may be changed every sample for sweeps.
class Biquad {
public:
    enum class Kind { LowPass, HighPass, BandPass };
    void Set(Kind kind, double freq, double q) {
        freq = std::fmin(std::fmax(freq, 10.0), kRate * 0.45);
        const double w = 2 * kPi * freq / kRate;
        const double cw = std::cos(w), sw = std::sin(w);
        const double alpha = sw / (2 * q);
        double b0, b1, b2;
        switch (kind) {
            case Kind::LowPass:
                b0 = (1 - cw) / 2, b1 = 1 - cw, b2 = (1 - cw) / 2;
                break;
            case Kind::HighPass:
                b0 = (1 + cw) / 2, b1 = -(1 + cw), b2 = (1 + cw) / 2;
                break;
            default:
                b0 = alpha, b1 = 0, b2 = -alpha;
                break;
        }
        const double a0 = 1 + alpha;
        b0_ = b0 / a0, b1_ = b1 / a0, b2_ = b2 / a0;
        a1_ = -2 * cw / a0, a2_ = (1 - alpha) / a0;
    }
    float Process(float x) {
        const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_, x1_ = x, y2_ = y1_, y1_ = y;
        return static_cast<float>(y);
    }

private:
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Sine with a running phase, so its frequency can glide without clicks.
class Osc {
public:
    float Sine(double freq) {
        phase_ += freq / kRate;
        phase_ -= std::floor(phase_);
        return static_cast<float>(std::sin(2 * kPi * phase_));
    }
    // Band-limited enough saw for brass-like tones: the first harmonics summed.
    float Saw(double freq, int harmonics) {
        phase_ += freq / kRate;
        phase_ -= std::floor(phase_);
        double s = 0;
        for (int h = 1; h <= harmonics && h * freq < kRate * 0.45; ++h)
            s += std::sin(2 * kPi * phase_ * h) / h;
        return static_cast<float>(s * 0.6);
    }

private:
    double phase_ = 0;
};

// Exponential glide from a to b with time constant tau.
inline double Glide(double a, double b, double t, double tau) {
    return b + (a - b) * std::exp(-t / tau);
}

// Attack (linear) then exponential decay; 0 before start.
inline double Hit(double t, double attack, double tau) {
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / tau);
}

// Smooth rise and fall between t0 and t1 (raised cosine).
inline double Swell(double t, double t0, double t1) {
    if (t <= t0 || t >= t1) return 0;
    return 0.5 - 0.5 * std::cos(2 * kPi * (t - t0) / (t1 - t0));
}

// Scales to the given peak, then fades the last `fadeSeconds` to exact silence.
void Finish(Buffer& b, double peak, double fadeSeconds);
// Mixes src into dst starting at the given time.
void MixAt(Buffer& dst, const Buffer& src, double atSeconds, float gain);

}  // namespace soundgen
