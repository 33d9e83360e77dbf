/*
 * Builds each effect by adding layers into one zeroed mono buffer: filtered noise, gliding sines
 * and decaying metal partials. The helpers add into the buffer they are given from a start time to
 * its end, so layers overlap freely. Every effect then goes through Finish, which sets the peak
 * and fades the tail; because that rescales by the loudest sample, the gains used before it decide
 * the balance between layers, not the final level. Noise comes from fixed seeds drawn in sequence,
 * so adding, removing or reordering one draw changes all the noise that follows from that
 * generator.
 */
#include "Sounds.h"

#include <algorithm>
#include <cmath>

namespace soundgen {

// The peak is measured before the fade, so a clip whose loudest sample lies inside the fade ends
// up below `peak`. A silent buffer gets gain 0 instead of a division by zero.
void Finish(Buffer& b, double peak, double fadeSeconds) {
    float m = 0;
    for (float s : b) m = std::max(m, std::fabs(s));
    const float k = m > 0 ? static_cast<float>(peak / m) : 0.0f;
    // Capped at the buffer length, so a fade longer than the clip shapes the whole clip. 0.2 s is
    // 4410 samples.
    const size_t fade = std::min(b.size(), static_cast<size_t>(fadeSeconds * kRate));
    for (size_t i = 0; i < b.size(); ++i) {
        float g = k;
        // Counts down to 1 at the last sample. At left == fade the factor is almost 1, and at left
        // == 1 the cosine is 1 and the factor is exactly 0.
        const size_t left = b.size() - i;
        if (left <= fade)
            g *= static_cast<float>(0.5 - 0.5 * std::cos(kPi * (left - 1) / std::max<size_t>(fade, 1)));
        b[i] *= g;
    }
    // Still needed when the fade rounds to 0 samples, because the taper above then touches
    // nothing.
    if (!b.empty()) b.back() = 0;
}

void MixAt(Buffer& dst, const Buffer& src, double atSeconds, float gain) {
    const auto start = static_cast<size_t>(atSeconds * kRate);
    for (size_t i = 0; i < src.size() && start + i < dst.size(); ++i) dst[start + i] += src[i] * gain;
}

namespace {

// Soft clip: gives booms their grit without hard edges.
float Saturate(float x, float drive) {
    // Dividing by tanh(drive) keeps an input of 1 at 1 whatever the drive. Louder input levels off
    // just above that: with drive 2 the ceiling is 1 / 0.964, about 1.04. The drive must not be 0.
    return static_cast<float>(std::tanh(x * drive) / std::tanh(drive));
}

// One inharmonic partial of a struck metal body.
struct Partial {
    // Frequency as a multiple of the struck note, relative loudness, and decay time constant in
    // seconds.
    double ratio, amp, tau;
};

// A struck metal plate or bell: decaying partials, each pair slightly detuned so it beats.
void Ring(Buffer& b, double start, double f0, const Partial* partials, int count, double gain,
          double detune) {
    for (int p = 0; p < count; ++p) {
        // Both oscillators start in phase and drift apart, so the strike is at full strength and
        // the beating comes after it. The beat rate is f * detune: 420 Hz with 0.004 beats 1.68
        // times a second.
        Osc a, c;
        const double f = f0 * partials[p].ratio;
        // Partials this close to half the sample rate are dropped. The margin also keeps the
        // slightly higher detuned twin from aliasing.
        if (f >= kRate * 0.45) continue;
        for (size_t i = static_cast<size_t>(start * kRate); i < b.size(); ++i) {
            const double t = TimeOf(i) - start;
            const double env = Hit(t, 0.0015, partials[p].tau);
            // The envelope is also near 0 at the very start of its attack, so without the time
            // test the loop would stop on its first sample. Past that, a partial ends after about
            // 11.5 time constants.
            if (env < 1e-5 && t > 0.01) break;
            b[i] += static_cast<float>(gain * partials[p].amp * env * 0.5 *
                                       (a.Sine(f) + c.Sine(f * (1 + detune))));
        }
    }
}

// A blast: a crack of bright noise, a body of noise whose low-pass closes as it dies, a rumble under
// it and a sub-bass thump whose pitch falls.
struct Blast {
    // Taus and glides are in seconds, cutoffs and thump pitches in Hz. The gains weigh the layers
    // before the soft clip, so raising one also pushes the sum harder into saturation.
    double crackTau = 0.012;
    double cutoffStart = 3500, cutoffEnd = 250, cutoffTau = 0.25;
    double bodyTau = 0.35, bodyGain = 1.0;
    double rumbleCutoff = 160, rumbleTau = 0.6, rumbleGain = 0.9;
    double thumpFrom = 110, thumpTo = 35, thumpGlide = 0.15, thumpTau = 0.25, thumpGain = 0.9;
    double drive = 1.6;
};

// One white noise stream feeds the crack, body and rumble, each through its own filters and
// envelope, while the thump is a separate sine. Their attacks run from 0.5 ms for the crack to 30
// ms for the rumble, so the blast opens bright and the low end swells in behind it.
void AddBlast(Buffer& b, double start, const Blast& p, uint32_t seed, float gain) {
    Noise n(seed);
    Biquad crackHp, bodyLp, bodyLp2, rumbleLp, rumbleLp2;
    crackHp.Set(Biquad::Kind::HighPass, 1800, 0.7);
    rumbleLp.Set(Biquad::Kind::LowPass, p.rumbleCutoff, 0.8);
    rumbleLp2.Set(Biquad::Kind::LowPass, p.rumbleCutoff, 0.8);
    Osc thump;
    for (size_t i = static_cast<size_t>(start * kRate); i < b.size(); ++i) {
        const double t = TimeOf(i) - start;
        const float w = n.Next();
        // With the defaults the cutoff starts at 3500 Hz and after 0.25 s has fallen to 250 + 3250
        // * 0.368, about 1446 Hz.
        const double cutoff = Glide(p.cutoffStart, p.cutoffEnd, t, p.cutoffTau);
        // Only the coefficients change here; the filter's history carries over, which keeps the
        // sweep continuous. The second low-pass in series steepens the slope, so the body darkens
        // more clearly as it closes.
        bodyLp.Set(Biquad::Kind::LowPass, cutoff, 0.9);
        bodyLp2.Set(Biquad::Kind::LowPass, cutoff * 1.3, 0.7);
        double s = 0;
        s += crackHp.Process(w) * Hit(t, 0.0005, p.crackTau) * 0.8;
        s += bodyLp2.Process(bodyLp.Process(w)) * Hit(t, 0.004, p.bodyTau) * 1.6 * p.bodyGain;
        s += rumbleLp2.Process(rumbleLp.Process(w)) * Hit(t, 0.03, p.rumbleTau) * 3.0 * p.rumbleGain;
        s += thump.Sine(Glide(p.thumpFrom, p.thumpTo, t, p.thumpGlide)) * Hit(t, 0.002, p.thumpTau) *
             p.thumpGain;
        // The gain comes after the clip, so a quieter blast keeps the same grit as a loud one.
        b[i] += gain * Saturate(static_cast<float>(s), static_cast<float>(p.drive));
    }
}

// Debris: sparse short clicks of filtered noise through a tail.
void AddCrackle(Buffer& b, double from, double to, double ratePerSecond, double tau, double brightness,
                uint32_t seed, float gain) {
    Noise n(seed);
    Biquad hp;
    hp.Set(Biquad::Kind::HighPass, brightness, 0.7);
    // Clamping the end to the buffer lets a caller ask for a tail longer than the clip.
    const size_t i0 = static_cast<size_t>(from * kRate),
                 i1 = std::min(b.size(), static_cast<size_t>(to * kRate));
    double clickEnv = 0, clickAmp = 0;
    for (size_t i = i0; i < i1; ++i) {
        const double t = TimeOf(i) - from;
        const double density = ratePerSecond * std::exp(-t / tau);
        // Each sample starts a click with probability density / kRate: at 90 clicks a second that
        // is about 0.004 at first, shrinking as the density decays. A hit during an earlier click
        // restarts the envelope at full height with a new random loudness.
        if (n.Uniform() < density / kRate) {
            clickEnv = 1;
            clickAmp = 0.3 + 0.7 * n.Uniform();
        }
        clickEnv *= 0.9975 - 0.004 * n.Uniform();  // 1-6 ms clicks
        // The filter runs on every sample, even between clicks, so its state is already settled
        // when one starts. The loudness decays 1.5 times slower than the density, so late clicks
        // grow sparse faster than they grow quiet.
        b[i] += gain *
                static_cast<float>(hp.Process(n.Next()) * clickEnv * clickAmp * std::exp(-t / (tau * 1.5)));
    }
}

}  // namespace

// --- booms ---

Buffer Explosion(bool big) {
    // Both sizes finish at the same peak, so the big one sounds bigger through its lower cutoffs,
    // longer decays, harder drive and echo rather than through level.
    Buffer b = MakeBuffer(big ? 2.6 : 1.6);
    Blast p;
    if (big) {
        p.cutoffStart = 2800, p.cutoffEnd = 140, p.cutoffTau = 0.4;
        p.bodyTau = 0.55, p.rumbleCutoff = 120, p.rumbleTau = 0.7, p.rumbleGain = 1.2;
        p.thumpFrom = 90, p.thumpTo = 26, p.thumpGlide = 0.2, p.thumpTau = 0.4, p.thumpGain = 1.1;
        p.drive = 2.2;
        AddBlast(b, 0.0, p, 0x4B1D, 1.0f);
        Blast second = p;  // the blast wave's echo
        second.crackTau = 0.006, second.bodyTau = 0.3, second.thumpGain = 0.5;
        AddBlast(b, 0.13, second, 0x77E1, 0.45f);
        AddCrackle(b, 0.15, 2.2, 90, 0.55, 900, 0xD3B, 0.35f);
    } else {
        // The remaining values are the Blast defaults. The shorter rumble has dropped to about 2%
        // by the end of the 1.6 s buffer, so the final fade has little left to cut.
        p.rumbleTau = 0.4;
        AddBlast(b, 0.0, p, 0xB00A, 1.0f);
        AddCrackle(b, 0.08, 1.2, 60, 0.3, 1200, 0x51DE, 0.25f);
    }
    // A peak of 0.89 is about 1 dB below full scale.
    Finish(b, 0.89, 0.2);
    return b;
}

// A cannon shot of `length` seconds (the base is 1 s): a sharp report, a thump and a short tail.
Buffer Cannon(double length) {
    Buffer b = MakeBuffer(length);
    // Decay times are a small constant plus a part proportional to the length, so a short shot
    // does not shrink to nothing: the body tau is 0.16 s at length 1 and 0.0475 s at length 0.25.
    // The crack follows the square root and so shortens less than the tail does.
    const double k = length;  // tail scale
    Blast p;
    p.crackTau = 0.006 * std::sqrt(k) + 0.002;
    p.cutoffStart = 5000, p.cutoffEnd = 300, p.cutoffTau = 0.05 + 0.12 * k;
    p.bodyTau = 0.01 + 0.15 * k, p.bodyGain = 1.0;
    p.rumbleCutoff = 140, p.rumbleTau = 0.008 + 0.23 * k, p.rumbleGain = 0.5 + 0.3 * k;
    p.thumpFrom = 150, p.thumpTo = 45, p.thumpGlide = 0.02 + 0.05 * k, p.thumpTau = 0.01 + 0.13 * k;
    p.thumpGain = 1.0;
    p.drive = 2.5;
    AddBlast(b, 0.0, p, 0xCA11, 1.0f);
    // The barrel's short metallic after-ring.
    static const Partial barrel[] = {{1.0, 1.0, 0.05}, {2.71, 0.5, 0.035}, {4.83, 0.3, 0.02}};
    Ring(b, 0.0, 420, barrel, 3, 0.08, 0.004);
    // From 0.4 s upward the fade is 0.12 s; a shorter shot gives up 30% of its length.
    Finish(b, 0.89, std::min(0.12, length * 0.3));
    return b;
}

// Plays b `rate` times faster: a windowed-sinc low-pass below the new Nyquist, then every rate-th
// sample, so nothing folds back as aliasing.
Buffer SpeedUp(const Buffer& b, int rate) {
    // At rate 2 this is 0.235, just under the new Nyquist of 0.25, leaving room for the filter's
    // roll-off. The rate must be at least 1; CannonAtRate filters out anything lower.
    const double cutoff = 0.47 / rate;  // cycles per input sample
    // The kernel widens with the rate, so the roll-off stays equally steep relative to the output
    // rate. Rate 2 uses 129 taps.
    const int half = 32 * rate;
    std::vector<double> taps(static_cast<size_t>(2 * half + 1));
    double sum = 0;
    for (int k = -half; k <= half; ++k) {
        // At k == 0 the formula would be 0 / 0, so its limit, 2 * cutoff, is used.
        const double sinc = k == 0 ? 2 * cutoff : std::sin(2 * kPi * cutoff * k) / (kPi * k);
        // Blackman window: 1 at the centre and 0 at both ends (0.42 - 0.5 + 0.08), so cutting off
        // the sinc leaves little ripple.
        const double window = 0.42 + 0.5 * std::cos(kPi * k / half) + 0.08 * std::cos(2 * kPi * k / half);
        taps[static_cast<size_t>(k + half)] = sinc * window;
        sum += sinc * window;
    }
    // Input left over after the last whole step is dropped: 22050 samples at rate 4 give 5512.
    Buffer out(b.size() / static_cast<size_t>(rate), 0.0f);
    for (size_t i = 0; i < out.size(); ++i) {
        // Signed, because centre + k is negative near the start. Samples outside the input count
        // as silence.
        const auto centre = static_cast<long>(i) * rate;
        double acc = 0;
        for (int k = -half; k <= half; ++k) {
            const long at = centre + k;
            if (at >= 0 && at < static_cast<long>(b.size()))
                acc += b[static_cast<size_t>(at)] * taps[static_cast<size_t>(k + half)];
        }
        // Dividing by the tap sum gives constant input a gain of 1.
        out[i] = static_cast<float>(acc / sum);
    }
    return out;
}

Buffer CannonAtRate(int rate) {
    // The base is returned as Cannon finished it. Faster versions need a second Finish, since the
    // low-pass takes out part of the crack and with it some of the peak.
    if (rate <= 1) return Cannon(1.0);
    Buffer b = SpeedUp(Cannon(1.0), rate);
    Finish(b, 0.89, 0.01);  // re-level; the base's own fade-out came along, shortened
    return b;
}

// --- metallic punches ---

Buffer RobotPunch(bool strong) {
    Buffer b = MakeBuffer(strong ? 0.95 : 0.5);
    Noise n(strong ? 0x9A11 : 0x9A22);
    Biquad burstBp, thudLp;
    burstBp.Set(Biquad::Kind::BandPass, strong ? 1200 : 1800, 0.9);
    thudLp.Set(Biquad::Kind::LowPass, 400, 0.7);
    Osc thud;
    const double thudFrom = strong ? 150 : 200, thudTo = strong ? 55 : 85;
    const double thudTau = strong ? 0.12 : 0.06;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = TimeOf(i);
        const float w = n.Next();
        double s = burstBp.Process(w) * Hit(t, 0.0008, strong ? 0.03 : 0.018) * 2.2;
        s += thudLp.Process(w) * Hit(t, 0.001, strong ? 0.05 : 0.03) * 1.5;
        s += thud.Sine(Glide(thudFrom, thudTo, t, 0.04)) * Hit(t, 0.001, thudTau) * (strong ? 1.1 : 0.8);
        // Clipping happens before the plate is added below, so the ring's partials are not
        // distorted against the thud and noise.
        b[i] += Saturate(static_cast<float>(s), 2.0f);
    }
    if (strong) {
        static const Partial plate[] = {{1.0, 1.0, 0.42},   {2.32, 0.75, 0.33}, {3.76, 0.55, 0.26},
                                        {5.41, 0.42, 0.19}, {7.13, 0.3, 0.14},  {9.02, 0.2, 0.1}};
        // The count must match the table's length, as Ring gets a bare pointer. The fundamental
        // beats at 310 * 0.006, about 1.9 Hz.
        Ring(b, 0.002, 310, plate, 6, 0.28, 0.006);
    } else {
        static const Partial plate[] = {
            {1.0, 1.0, 0.2}, {2.61, 0.7, 0.14}, {4.07, 0.5, 0.1}, {5.93, 0.35, 0.07}};
        Ring(b, 0.001, 540, plate, 4, 0.22, 0.008);
    }
    Finish(b, 0.89, strong ? 0.15 : 0.08);
    return b;
}

// --- firework: whistle up, pop, crackle ---

Buffer Firework() {
    Buffer b = MakeBuffer(2.1);
    Noise n(0xF1AE);
    Osc whistle;
    Biquad hiss;
    const double launch = 0.6;
    for (size_t i = 0; i < b.size() && TimeOf(i) < launch; ++i) {
        const double t = TimeOf(i);
        const double x = t / launch;
        // The pitch climbs exponentially from 650 Hz to 650 * 3.4 = 2210 Hz, with a 23 Hz wobble
        // of 1.2% either way.
        const double f = 650 * std::pow(3.4, x) * (1 + 0.012 * std::sin(2 * kPi * 23 * t));
        hiss.Set(Biquad::Kind::BandPass, f * 1.5, 4);
        // Three factors: an 80 ms fade-in, a rise from 0.4 to 1, and a ramp to 0 over the last 7%
        // so that the whistle is gone when the pop starts. At x = 0.965 the ramp is at one half.
        const double amp = std::min(1.0, t / 0.08) * (0.4 + 0.6 * x) * (x > 0.93 ? (1 - x) / 0.07 : 1);
        b[i] += static_cast<float>(amp * (0.35 * whistle.Sine(f) + 0.6 * hiss.Process(n.Next())));
    }
    Blast pop;
    pop.crackTau = 0.01, pop.cutoffStart = 4500, pop.cutoffEnd = 400, pop.cutoffTau = 0.08;
    pop.bodyTau = 0.09, pop.rumbleCutoff = 180, pop.rumbleTau = 0.25, pop.rumbleGain = 0.6;
    pop.thumpFrom = 220, pop.thumpTo = 60, pop.thumpGlide = 0.05, pop.thumpTau = 0.12, pop.thumpGain = 0.9;
    pop.drive = 2.0;
    AddBlast(b, launch, pop, 0xB0B, 1.1f);
    AddCrackle(b, launch + 0.06, 2.05, 260, 0.5, 2500, 0xC4AC, 0.7f);
    // Glittering sparks under the crackle.
    Osc s1, s2;
    for (size_t i = static_cast<size_t>((launch + 0.05) * kRate); i < b.size(); ++i) {
        const double t = TimeOf(i) - launch - 0.05;
        const double trem = 0.5 + 0.5 * std::sin(2 * kPi * 17 * t);
        b[i] += static_cast<float>(0.05 * trem * std::exp(-t / 0.45) * (s1.Sine(4100) + s2.Sine(5300)));
    }
    Finish(b, 0.89, 0.15);
    return b;
}

// --- level-end jingles ---

// Bell-like tone: a few partials with a quick attack.
void AddBell(Buffer& b, double start, double f, double tau, double gain) {
    static const Partial bell[] = {{1.0, 1.0, 1.0}, {2.0, 0.45, 0.6}, {3.01, 0.25, 0.4}, {4.16, 0.12, 0.25}};
    Partial scaled[4];
    // The shared table holds relative decays, so they are scaled into a local copy: with tau 0.35
    // the partials decay over 0.35, 0.21, 0.14 and 0.0875 s.
    for (int i = 0; i < 4; ++i) scaled[i] = {bell[i].ratio, bell[i].amp, bell[i].tau * tau};
    Ring(b, start, f, scaled, 4, gain, 0.002);
}

Buffer SceneChangeSwoosh() {
    Buffer b = MakeBuffer(1.3);
    Noise n(0x5005);
    Biquad bp1, bp2;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = TimeOf(i);
        if (t > 0.85) break;
        // The band rises and falls like air pushed past the ear.
        const double x = t / 0.85;
        // The centre goes from 250 Hz up to 5000 Hz at about 0.37 s and is back at 250 Hz by 0.74
        // s. Without the clamp the sine would turn negative and pull the band below 250 Hz.
        const double centre = 250 * std::pow(20.0, std::sin(kPi * std::min(1.0, x * 1.15)));
        bp1.Set(Biquad::Kind::BandPass, centre, 2.2);
        bp2.Set(Biquad::Kind::BandPass, centre * 1.6, 3.0);
        const float w = n.Next();
        const double amp = std::pow(Swell(t, 0.0, 0.85), 1.5);
        b[i] += static_cast<float>(amp * (bp1.Process(w) * 2.2 + bp2.Process(w) * 1.2));
    }
    // A bright upward flourish as the new scene lands: C6 E6 G6 C7.
    const double notes[] = {1046.5, 1318.5, 1568.0, 2093.0};
    // The first bell enters as the swoosh is at its loudest, near 0.425 s, and the others follow
    // 55 ms apart, overlapping its tail.
    for (int k = 0; k < 4; ++k) AddBell(b, 0.42 + 0.055 * k, notes[k], 0.35, 0.16);
    Finish(b, 0.89, 0.1);
    return b;
}

Buffer NewsTitleSting() {
    Buffer b = MakeBuffer(1.7);
    // Two pickup notes then a held chord, brass-like: harmonics open with the attack and close as it fades.
    struct Note {
        double at, freq, len, gain;
    };
    const double d4 = 293.66, a4 = 440.0, d5 = 587.33, fs5 = 739.99;
    const Note notes[] = {{0.0, d4, 0.07, 0.8}, {0.12, d4, 0.07, 0.8}, {0.24, d4, 1.4, 0.7},
                          {0.24, a4, 1.4, 0.6}, {0.24, d5, 1.4, 0.55}, {0.24, fs5, 1.4, 0.45}};
    for (const Note& note : notes) {
        // Fresh state for each note, so one note's phase and filter history do not leak into the
        // next.
        Osc o, vib;
        Biquad lp;
        for (size_t i = static_cast<size_t>(note.at * kRate); i < b.size(); ++i) {
            const double t = TimeOf(i) - note.at;
            // The release has a 20 ms time constant, so 0.3 s later the note is inaudible and can
            // stop.
            if (t > note.len + 0.3) break;
            double env = t < 0.012 ? t / 0.012 : std::exp(-(t - 0.012) / 0.55);
            if (t > note.len) env *= std::exp(-(t - note.len) / 0.02);  // released
            lp.Set(Biquad::Kind::LowPass, 600 + 3800 * env, 0.8);
            // Vibrato of 0.4% fades in over 0.3 s, so the short pickups stay almost steady and the
            // held chord warms up.
            const double f = note.freq * (1 + 0.004 * vib.Sine(5.5) * std::min(1.0, t / 0.3));
            b[i] += static_cast<float>(note.gain * env * lp.Process(o.Saw(f, 14)));
        }
    }
    // A timpani hit and a splash of cymbal on the chord.
    Noise n(0x7E75);
    Osc timp;
    Biquad cym;
    cym.Set(Biquad::Kind::HighPass, 5000, 0.7);
    for (size_t i = static_cast<size_t>(0.24 * kRate); i < b.size(); ++i) {
        const double t = TimeOf(i) - 0.24;
        b[i] += static_cast<float>(0.8 * timp.Sine(Glide(120, 96, t, 0.05)) * Hit(t, 0.002, 0.35));
        b[i] += static_cast<float>(0.25 * cym.Process(n.Next()) * Hit(t, 0.001, 0.3));
    }
    Finish(b, 0.89, 0.15);
    return b;
}

Buffer MetalLogoShimmer() {
    Buffer b = MakeBuffer(2.3);
    // A struck bell of metal: hum, prime, tierce, quint, nominal and the upper partials.
    static const Partial bell[] = {{0.5, 0.6, 1.2},    {1.0, 1.0, 1.0},     {1.183, 0.7, 1.0},
                                   {1.506, 0.5, 0.8},  {2.0, 0.55, 0.7},    {2.514, 0.35, 0.5},
                                   {2.662, 0.3, 0.45}, {3.011, 0.25, 0.35}, {4.166, 0.15, 0.25}};
    Ring(b, 0.0, 740, bell, 9, 0.3, 0.003);
    // Shimmer: airy high noise that swells and trembles, with a glint sweeping up through it.
    Noise n(0x5A1E);
    Biquad hp, bp;
    hp.Set(Biquad::Kind::HighPass, 6000, 0.7);
    Osc glint;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = TimeOf(i);
        // Peaks at 0.25 s with a value of about 0.7, then decays.
        const double swell = std::min(1.0, t / 0.25) * std::exp(-t / 0.7);
        const double trem = 0.55 + 0.45 * std::sin(2 * kPi * 11 * t);
        bp.Set(Biquad::Kind::BandPass, 3000 + 2500 * std::min(1.0, t / 0.8), 6);
        const float w = n.Next();
        b[i] += static_cast<float>(0.25 * swell * trem * (hp.Process(w) + 1.5 * bp.Process(w)));
        if (t < 0.9)
            b[i] += static_cast<float>(0.06 * Swell(t, 0.05, 0.9) * glint.Sine(Glide(1800, 6200, t, 0.35)));
    }
    // The initial strike.
    Biquad strike;
    // This burst goes on drawing from the shimmer's generator, so moving it above that loop would
    // change the noise in both.
    strike.Set(Biquad::Kind::BandPass, 2500, 1.2);
    for (size_t i = 0; i < b.size() && TimeOf(i) < 0.05; ++i)
        b[i] += static_cast<float>(0.8 * strike.Process(n.Next()) * Hit(TimeOf(i), 0.0005, 0.008));
    Finish(b, 0.89, 0.2);
    return b;
}

}  // namespace soundgen
