#pragma once
// Measurements of decoded sound: levels, and a spectrum from a plain radix-2 FFT.
#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace sound_test {

inline double Db(double x) {
    return x > 0 ? 20 * std::log10(x) : -300;
}

// RMS of one channel over [from, to) seconds.
inline double Rms(const engine::AudioClip& c, double from, double to, int channel = 0) {
    const auto i0 = static_cast<int64_t>(std::max(0.0, from) * c.frequency);
    const auto i1 = std::min(c.SampleFrames(), static_cast<int64_t>(to * c.frequency));
    double sum = 0;
    for (int64_t i = i0; i < i1; ++i) {
        const double v = c.samples[static_cast<size_t>(i * c.channels + channel)] / 32768.0;
        sum += v * v;
    }
    return i1 > i0 ? std::sqrt(sum / static_cast<double>(i1 - i0)) : 0;
}

inline double Peak(const engine::AudioClip& c) {
    int m = 0;
    for (int16_t s : c.samples) m = std::max(m, std::abs(static_cast<int>(s)));
    return m / 32768.0;
}

// Power per bin (n/2 bins of rate/n Hz), summed over Hann windows of n samples across [from, to).
inline std::vector<double> Spectrum(const engine::AudioClip& c, double from, double to, int n = 2048) {
    std::vector<double> power(static_cast<size_t>(n / 2), 0.0);
    const auto i0 = static_cast<int64_t>(from * c.frequency);
    const auto i1 = std::min(c.SampleFrames(), static_cast<int64_t>(to * c.frequency));
    std::vector<std::complex<double>> x(static_cast<size_t>(n));
    for (int64_t start = i0; start < i1; start += n / 2) {
        for (int i = 0; i < n; ++i) {
            const int64_t at = start + i;
            const double v = at < i1 ? c.samples[static_cast<size_t>(at * c.channels)] / 32768.0 : 0;
            x[static_cast<size_t>(i)] = v * (0.5 - 0.5 * std::cos(2 * M_PI * i / (n - 1)));
        }
        // In-place iterative FFT.
        for (int i = 1, j = 0; i < n; ++i) {
            int bit = n >> 1;
            for (; j & bit; bit >>= 1) j ^= bit;
            j ^= bit;
            if (i < j) std::swap(x[static_cast<size_t>(i)], x[static_cast<size_t>(j)]);
        }
        for (int len = 2; len <= n; len <<= 1) {
            const std::complex<double> w = std::polar(1.0, -2 * M_PI / len);
            for (int i = 0; i < n; i += len) {
                std::complex<double> wk = 1;
                for (int k = 0; k < len / 2; ++k) {
                    auto& a = x[static_cast<size_t>(i + k)];
                    auto& b = x[static_cast<size_t>(i + k + len / 2)];
                    const auto t = b * wk;
                    b = a - t;
                    a += t;
                    wk *= w;
                }
            }
        }
        for (int k = 0; k < n / 2; ++k) power[static_cast<size_t>(k)] += std::norm(x[static_cast<size_t>(k)]);
    }
    return power;
}

inline double BinHz(const engine::AudioClip& c, size_t k, int n = 2048) {
    return static_cast<double>(k) * c.frequency / n;
}

inline double Centroid(const engine::AudioClip& c, double from, double to) {
    const auto p = Spectrum(c, from, to);
    double w = 0, t = 0;
    for (size_t k = 0; k < p.size(); ++k) w += p[k] * BinHz(c, k), t += p[k];
    return t > 0 ? w / t : 0;
}

// Share of the energy below hz.
inline double ShareBelow(const engine::AudioClip& c, double hz) {
    const auto p = Spectrum(c, 0, c.Length());
    double low = 0, t = 0;
    for (size_t k = 0; k < p.size(); ++k) {
        t += p[k];
        if (BinHz(c, k) < hz) low += p[k];
    }
    return t > 0 ? low / t : 0;
}

// How far the most prominent bin between 150 Hz and 6 kHz stands above its neighbourhood (the median
// of the bins within about 300 Hz), in dB: high for ringing partials and notes, low for noise, whatever
// the overall tilt of the spectrum.
inline double Tonality(const engine::AudioClip& c, double from, double to) {
    const auto p = Spectrum(c, from, to);
    const int reach = static_cast<int>(300.0 / BinHz(c, 1));
    double best = 0;
    std::vector<double> near;
    for (size_t k = 0; k < p.size(); ++k) {
        if (BinHz(c, k) < 150 || BinHz(c, k) > 6000) continue;
        near.clear();
        for (int j = -reach; j <= reach; ++j) {
            const auto at = static_cast<int64_t>(k) + j;
            if (at >= 0 && at < static_cast<int64_t>(p.size())) near.push_back(p[static_cast<size_t>(at)]);
        }
        std::nth_element(near.begin(), near.begin() + near.size() / 2, near.end());
        const double median = near[near.size() / 2];
        if (median > 0) best = std::max(best, p[k] / median);
    }
    return best > 0 ? 10 * std::log10(best) : 0;
}

}  // namespace sound_test
