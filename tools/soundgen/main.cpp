// Writes the game's sound effects as 22050 Hz mono 16-bit WAV files and prints a measurement of
// each (length, peak, loudness, spectral centroid early and late, decay time, strongest partials).
//
//   soundgen OUTDIR            write every clip into OUTDIR and measure it
//   soundgen --measure FILE... measure existing 16-bit PCM WAV files
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Sounds.h"

using namespace soundgen;

namespace {

// File names are the names the game plays, byte for byte. Two hold the combining voiced mark U+3099
// on purpose (after \u30b3 and after \u30db), never the precomposed letters. \u takes exactly four
// hex digits, so a digit right after one is a plain ASCII digit.
// trim: decibels below the generators' common peak. The game requests every shot louder than any
// blast, so the gun clips are cut well below the blasts, and the robots' impacts sit under both.
struct Clip {
    const char* name;
    std::function<Buffer()> make;
    double trim = 0;
};

const std::vector<Clip>& Clips() {
    static const std::vector<Clip> clips = {
        {"\u30b7\u30fc\u30f3\u5207\u308a\u66ff\u30482", SceneChangeSwoosh},                 // scene change
        {"\u30cb\u30e5\u30fc\u30b9\u30bf\u30a4\u30c8\u30eb\u8868\u793a2", NewsTitleSting},  // news title
        {"\u91d1\u5c5e\u30ed\u30b3\u3099\u8868\u793a1", MetalLogoShimmer},                  // metal logo
        {"\u7206\u767a2", [] { return Explosion(false); }},                                 // explosion
        {"\u6253\u3061\u4e0a\u3052\u82b1\u706b2", Firework},                                // firework
        {"\u30ed\u30db\u3099\u30c3\u30c8\u3092\u5f37\u304f\u6bb4\u308b1", [] { return RobotPunch(true); },
         -8},
        {"\u7206\u767a4", [] { return Explosion(true); }},  // big explosion
        {"\u30ed\u30dc\u30c3\u30c8\u3092\u6bb4\u308b2", [] { return RobotPunch(false); }, -8},  // robot punch
        {"\u5927\u78321", [] { return CannonAtRate(1); }, -14},                                 // cannon
        {"\u5927\u78321x2", [] { return CannonAtRate(2); }, -14},                               // at 2x rate
        {"\u5927\u78321x4", [] { return CannonAtRate(4); }, -14},
        {"\u5927\u78321x8", [] { return CannonAtRate(8); }, -14},
    };
    return clips;
}

// WAV stores numbers low byte first, and shifting gives that order on any host: 0x1234 becomes 34
// 12.
void Put16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& s, uint32_t v) {
    Put16(s, static_cast<uint16_t>(v & 0xFFFF));
    Put16(s, static_cast<uint16_t>(v >> 16));
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& pcm) {
    std::string s = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 36 bytes of remaining header plus the
    // samples. One second at 22050 Hz has 44100 data bytes, giving 44136.
    Put32(s, static_cast<uint32_t>(36 + pcm.size() * 2));
    s += "WAVEfmt ";
    // The format chunk: 16 bytes long, PCM, one channel, sample rate, bytes per second, bytes per
    // frame, bits per sample. The last four must change together if the sample format does.
    Put32(s, 16);
    Put16(s, 1);
    Put16(s, 1);
    Put32(s, kRate);
    Put32(s, kRate * 2);
    Put16(s, 2);
    Put16(s, 16);
    s += "data";
    Put32(s, static_cast<uint32_t>(pcm.size() * 2));
    for (int16_t v : pcm) Put16(s, static_cast<uint16_t>(v));
    std::ofstream f(path, std::ios::binary);
    f.write(s.data(), static_cast<std::streamsize>(s.size()));
    // If the file could not be opened, the write does nothing and the stream still reports the
    // failure here.
    return static_cast<bool>(f);
}

// Reads mono (or the left channel of stereo) 16-bit PCM.
bool ReadWav(const std::string& path, std::vector<int16_t>& pcm, int& rate) {
    std::ifstream f(path, std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // 44 bytes is the size of the header WriteWav produces; anything shorter is rejected before
    // its fields are read.
    if (s.size() < 44 || s.compare(0, 4, "RIFF") != 0 || s.compare(8, 4, "WAVE") != 0) return false;
    auto u16 = [&](size_t at) {
        // The cast to uint8_t matters: a plain char may be signed, and a byte such as 0xFF would
        // then fill the upper bits with ones.
        return static_cast<unsigned>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
    };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    int channels = 1;
    // Walks the chunks from just after "WAVE", skipping those it does not know, and returns at the
    // first data chunk.
    for (size_t at = 12; at + 8 <= s.size();) {
        const size_t len = u32(at + 4);
        if (s.compare(at, 4, "fmt ") == 0) {
            channels = static_cast<int>(u16(at + 10));
            rate = static_cast<int>(u32(at + 12));
            if (u16(at + 22) != 16) return false;
        } else if (s.compare(at, 4, "data") == 0) {
            // The stated length is capped at what the file holds, so a truncated file yields the
            // samples it has. The divisions turn bytes into frames: 400 bytes of stereo give 100.
            const size_t n = std::min(len, s.size() - at - 8) / 2 / channels;
            pcm.resize(n);
            for (size_t i = 0; i < n; ++i) pcm[i] = static_cast<int16_t>(u16(at + 8 + i * 2 * channels));
            return true;
        }
        // Chunks are padded to an even size, and the length does not count the pad byte: a 5-byte
        // chunk advances by 8 + 5 + 1 = 14.
        at += 8 + len + (len & 1);
    }
    return false;
}

double Db(double x) {
    // The logarithm of 0 is minus infinity, so silence is reported as -120 dB.
    return x > 0 ? 20 * std::log10(x) : -120;
}

// Energy-weighted spectral centroid over [from, to) seconds, plus the whole-range magnitude spectrum.
double Centroid(const std::vector<float>& x, int rate, double from, double to,
                std::vector<double>* spectrum) {
    // A direct transform, bin by bin, so the cost of a window grows with the square of this size.
    // Measure converts bins to Hz with the same 1024, so the two must change together.
    const int n = 1024;
    double weighted = 0, total = 0;
    std::vector<double> re(n / 2), im(n / 2), window(n);
    for (int i = 0; i < n; ++i) window[i] = 0.5 - 0.5 * std::cos(2 * M_PI * i / (n - 1));
    if (spectrum) spectrum->assign(n / 2, 0.0);
    const auto begin = static_cast<size_t>(from * rate),
               end = std::min(x.size(), static_cast<size_t>(to * rate));
    // Windows overlap by half, and a leftover shorter than a window is ignored: 2205 samples give
    // starts at 0, 512 and 1024. The second condition grants a range shorter than one window a
    // single pass, padded with zeros.
    for (size_t start = begin; start + n <= end || (start == begin && start < end); start += n / 2) {
        for (int k = 0; k < n / 2; ++k) {
            double r = 0, m = 0;
            for (int i = 0; i < n; ++i) {
                const size_t at = start + i;
                const double v = at < end ? x[at] * window[i] : 0;
                r += v * std::cos(2 * M_PI * k * i / n);
                m -= v * std::sin(2 * M_PI * k * i / n);
            }
            const double mag2 = r * r + m * m;
            // Bin k stands for k * rate / n Hz, steps of about 21.5 Hz at 22050.
            weighted += mag2 * k * rate / n;
            total += mag2;
            // Squared magnitudes add up over the windows, so the values suit comparing bins with
            // each other, not reading off a level.
            if (spectrum) (*spectrum)[k] += mag2;
        }
        if (start + n > end) break;
    }
    return total > 0 ? weighted / total : 0;
}

void Measure(const std::string& label, const std::vector<int16_t>& pcm, int rate) {
    std::vector<float> x(pcm.size());
    double peak = 0, sum = 0;
    for (size_t i = 0; i < pcm.size(); ++i) {
        x[i] = pcm[i] / 32768.0f;
        peak = std::max(peak, std::fabs(static_cast<double>(x[i])));
        sum += x[i] * x[i];
    }
    const double seconds = static_cast<double>(pcm.size()) / rate;
    const double rms = pcm.empty() ? 0 : std::sqrt(sum / pcm.size());
    // Decay: the last 20 ms window whose level is within 40 dB of the loudest window.
    const size_t w = static_cast<size_t>(0.02 * rate);
    double loudest = 0, last40 = 0;
    std::vector<double> levels;
    for (size_t i = 0; i + w <= x.size(); i += w) {
        double e = 0;
        for (size_t j = i; j < i + w; ++j) e += x[j] * x[j];
        levels.push_back(std::sqrt(e / w));
        loudest = std::max(loudest, levels.back());
    }
    // Each later window that passes overwrites the result, so what remains is the end time of the
    // last one: index 9 gives 0.20 s.
    for (size_t k = 0; k < levels.size(); ++k)
        if (Db(levels[k]) > Db(loudest) - 40) last40 = (k + 1) * 0.02;
    std::vector<double> spectrum;
    const double early = Centroid(x, rate, 0, std::min(seconds, 0.1), nullptr);
    // Clips under 0.2 s start their late part halfway through, so that it is not squeezed out: a
    // 0.125 s clip splits at 0.0625 s.
    const double late = Centroid(x, rate, std::min(seconds * 0.5, 0.1), seconds, nullptr);
    Centroid(x, rate, 0, seconds, &spectrum);
    // The three strongest local maxima of the spectrum.
    std::vector<std::pair<double, int>> peaks;
    // A peak must rise above two bins on its left and not fall below two on its right. The strict
    // test on one side makes two equal neighbouring bins count once.
    for (size_t k = 2; k + 2 < spectrum.size(); ++k)
        if (spectrum[k] > spectrum[k - 1] && spectrum[k] >= spectrum[k + 1] &&
            spectrum[k] > spectrum[k - 2] && spectrum[k] >= spectrum[k + 2])
            peaks.push_back({spectrum[k], static_cast<int>(k)});
    std::sort(peaks.begin(), peaks.end(), [](auto& a, auto& b) { return a.first > b.first; });
    std::printf("%-36s %5.3fs peak %6.1f dB rms %6.1f dB centroid %5.0f->%5.0f Hz -40dB at %4.2fs peaks",
                label.c_str(), seconds, Db(peak), Db(rms), early, late, last40);
    for (size_t i = 0; i < peaks.size() && i < 3; ++i)
        std::printf(" %5.0f", peaks[i].second * double(rate) / 1024);
    std::printf(" Hz\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--measure") == 0) {
        int failures = 0;
        for (int i = 2; i < argc; ++i) {
            std::vector<int16_t> pcm;
            int rate = 0;
            if (!ReadWav(argv[i], pcm, rate)) {
                std::fprintf(stderr, "soundgen: cannot read %s (16-bit PCM WAV)\n", argv[i]);
                ++failures;
                continue;
            }
            Measure(argv[i], pcm, rate);
        }
        return failures ? 1 : 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundgen OUTDIR | soundgen --measure FILE...\n");
        return 2;
    }
    const std::string dir = argv[1];
    for (const Clip& clip : Clips()) {
        Buffer b = clip.make();
        const auto gain = static_cast<float>(std::pow(10.0, clip.trim / 20));
        std::vector<int16_t> pcm(b.size());
        for (size_t i = 0; i < b.size(); ++i)
            pcm[i] = static_cast<int16_t>(std::lround(std::clamp(b[i] * gain, -1.0f, 1.0f) * 32767.0f));
        const std::string path = dir + "/" + clip.name + ".wav";
        if (!WriteWav(path, pcm)) {
            std::fprintf(stderr, "soundgen: cannot write %s\n", path.c_str());
            return 1;
        }
        Measure(std::string(clip.name) + ".wav", pcm, kRate);
    }
    return 0;
}
