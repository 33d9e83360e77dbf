/*
 * Builds WAV files in memory, decodes them and checks the samples, format fields and logged errors
 * that come back. BuildWav turns a WavLayout into bytes; the layout's defaults describe valid 8000
 * Hz 16-bit mono PCM, so a test sets only the fields it is about. The round trip, the broken files
 * and the Ogg clip go through DecodeAudioClip, which takes either format, and the other tests call
 * DecodeWav directly. The Ogg clip is judged by length, pitch and peak within tolerances, because
 * lossy coding leaves no exact samples to compare.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/audio/AudioDecoder.h"
#include "engine/audio/WavWriter.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {

// A WAV file built field by field, so that each header fault can be made on purpose.
struct WavLayout {
    uint16_t tag = 1;
    uint16_t channels = 1;
    uint32_t rate = 8000;
    uint16_t bits = 16;
    // Added to the correct block size, so any value but 0 makes the header contradict its own
    // channels and bits.
    int blockAlignDelta = 0;
    // Writes the 40-byte format chunk with tag 0xFFFE and moves the real tag into the sub-format.
    bool extensible = false;
    bool withFormat = true;
    bool withData = true;
    std::string samples;  // raw sample bytes
    // Changes only the size that the data chunk declares, not the bytes written.
    uint32_t dataSizeDelta = 0;
};

// Appends the low bytes of v, lowest first, as RIFF stores numbers: 0x1234 in 2 bytes becomes 34
// 12. Higher bytes are dropped, and bytes must not exceed 4, the width of v.
void Put(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string BuildWav(const WavLayout& w) {
    std::string body = "WAVE";
    // An unknown chunk first: readers must skip what they do not know.
    body += "LIST";
    // The declared size leaves out the pad byte, so a reader that steps 3 bytes instead of 4
    // misses the next chunk.
    Put(body, 3, 4);
    body += "abc";
    body.push_back('\0');  // pad byte of the odd-sized chunk
    if (w.withFormat) {
        body += "fmt ";
        // The basic fields take 16 bytes; the extension adds its own 2-byte size and the 22 bytes
        // that size announces, 40 in all.
        Put(body, w.extensible ? 40 : 16, 4);
        Put(body, w.extensible ? 0xFFFE : w.tag, 2);
        Put(body, w.channels, 2);
        Put(body, w.rate, 4);
        Put(body, w.rate * w.channels * w.bits / 8, 4);
        Put(body, static_cast<uint32_t>(w.channels * w.bits / 8 + w.blockAlignDelta), 2);
        Put(body, w.bits, 2);
        if (w.extensible) {
            Put(body, 22, 2);
            Put(body, w.bits, 2);
            Put(body, 0, 4);
            Put(body, w.tag, 2);  // sub-format GUID starts with the plain tag
            // Filler for the rest of the 16-byte GUID, not its standard ending, so the extensible
            // case passes only if the decoder goes by the leading tag.
            body += std::string(14, '\x01');
        }
    }
    if (w.withData) {
        body += "data";
        Put(body, static_cast<uint32_t>(w.samples.size()) + w.dataSizeDelta, 4);
        body += w.samples;
    }
    std::string out = "RIFF";
    // The RIFF size counts from "WAVE" onward, without the 8 bytes before it.
    Put(out, static_cast<uint32_t>(body.size()), 4);
    return out + body;
}

std::string Int16s(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) Put(s, static_cast<uint16_t>(static_cast<int16_t>(v)), 2);
    return s;
}

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

TEST(AudioDecoder, SampleFormatsBecome16BitPcm) {
    struct Case {
        const char* what;
        WavLayout layout;
        std::vector<int16_t> want;
    };
    WavLayout pcm8;
    pcm8.bits = 8;
    // The explicit length keeps the final zero byte, which would otherwise end the string. 8-bit
    // WAV samples are unsigned around 128, so 0x80 is silence, 0xFF becomes 127 * 256 and 0x00
    // becomes -128 * 256.
    pcm8.samples = std::string("\x80\xFF\x00", 3);
    WavLayout pcm16;
    pcm16.samples = Int16s({0, 1000, -32768});
    WavLayout pcm24;
    pcm24.bits = 24;
    // Expecting -1 for the second sample pins down a shift that rounds downward; dividing -1 by
    // 256 would give 0.
    pcm24.samples = std::string("\x00\x34\x12\xFF\xFF\xFF", 6);  // 0x123400 and -1
    WavLayout pcm32;
    pcm32.bits = 32;
    // Little-endian 0xABCD0000, whose top half read as signed is -21555.
    pcm32.samples = std::string("\x00\x00\xCD\xAB", 4);
    WavLayout flt;
    flt.tag = 3;
    flt.bits = 32;
    // The expected values imply a scale of 32767 with rounding: 0.5 gives 16383.5 and so 16384, -1
    // gives -32767, and 2 is clamped to 1 first.
    for (float f : {0.5f, -1.0f, 2.0f}) {
        char b[4];
        std::memcpy(b, &f, 4);
        flt.samples.append(b, 4);
    }
    WavLayout ext = pcm16;
    ext.extensible = true;
    const Case cases[] = {
        {"8-bit unsigned", pcm8, {0, 127 * 256, -128 * 256}},
        {"16-bit", pcm16, {0, 1000, -32768}},
        {"24-bit keeps the top 16 bits", pcm24, {0x1234, -1}},
        {"32-bit keeps the top 16 bits", pcm32, {static_cast<int16_t>(0xABCD)}},
        {"float, clamped", flt, {16384, -32767, 32767}},
        {"extensible header", ext, {0, 1000, -32768}},
    };
    for (const Case& c : cases) {
        auto clip = DecodeWav(BuildWav(c.layout), "t.wav");
        ASSERT_TRUE(clip) << c.what;
        EXPECT_EQ(clip->samples, c.want) << c.what;
        EXPECT_EQ(clip->frequency, 8000) << c.what;
    }
}

TEST(AudioDecoder, StereoRoundTripThroughTheEncoder) {
    AudioClip original;
    original.channels = 2;
    original.frequency = 22050;
    // 2205 frames at 22050 Hz last 0.1 s. The two channels follow different slopes, so swapped or
    // merged channels would show, and the extremes 15428 and -6612 fit in 16 bits.
    for (int i = 0; i < 2205; ++i) {
        original.samples.push_back(static_cast<int16_t>(i * 7));
        original.samples.push_back(static_cast<int16_t>(-i * 3));
    }
    auto clip = DecodeAudioClip(EncodeWav(original), "round.wav");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->channels, 2);
    EXPECT_EQ(clip->frequency, 22050);
    EXPECT_EQ(clip->SampleFrames(), 2205);
    EXPECT_FLOAT_EQ(clip->Length(), 0.1f);
    EXPECT_EQ(clip->samples, original.samples);
    EXPECT_EQ(clip->name, "round.wav");
}

// A file cut short (or written by a streaming writer that never patched its sizes) keeps what it has.
TEST(AudioDecoder, TruncatedDataKeepsTheWholeFramesPresent) {
    WavLayout w;
    w.channels = 2;
    // The header claims 1010 bytes but only 10 follow. A stereo frame takes 4, so two frames
    // remain and the fifth sample, a left without its right, is dropped.
    w.samples = Int16s({1, 2, 3, 4, 5});  // two and a half frames
    w.dataSizeDelta = 1000;
    auto clip = DecodeWav(BuildWav(w), "cut.wav");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->samples, (std::vector<int16_t>{1, 2, 3, 4}));
}

TEST(AudioDecoder, BrokenFilesAreLoggedWithTheirNameAndGiveNothing) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // Starts from a valid file and applies one change, so that the expected reason has a single
    // cause.
    auto make = [](auto change) {
        WavLayout w;
        w.samples = Int16s({1, 2});
        change(w);
        return BuildWav(w);
    };
    // Every case is decoded under the same .wav name, so the Ogg error for the last one shows that
    // the format is chosen by content. The RIFF-only bytes need their explicit length because of
    // the zeros inside.
    const Case cases[] = {
        {"empty", "", "unknown audio format"},
        {"text", "hello, world, not audio", "unknown audio format"},
        {"no format", make([](WavLayout& w) { w.withFormat = false; }), "no format chunk"},
        {"no data", make([](WavLayout& w) { w.withData = false; }), "no data chunk"},
        {"three channels", make([](WavLayout& w) { w.channels = 3; }), "channel count 3"},
        {"rate 0", make([](WavLayout& w) { w.rate = 0; }), "sample rate 0"},
        {"ADPCM", make([](WavLayout& w) { w.tag = 2; }), "sample format 2/16"},
        {"12-bit", make([](WavLayout& w) { w.bits = 12; }), "sample format 1/12"},
        {"block size", make([](WavLayout& w) { w.blockAlignDelta = 1; }), "inconsistent block size"},
        {"RIFF only", std::string("RIFF\x04\0\0\0WAVE", 12), "no format chunk"},
        {"bad Ogg", std::string("OggS") + std::string(200, '\x07'), "Ogg Vorbis"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_FALSE(DecodeAudioClip(c.bytes, "Sounds/broken.wav")) << c.what;
        EXPECT_TRUE(log.Contains(LogType::Error, "Sounds/broken.wav")) << c.what;
        EXPECT_TRUE(log.Contains(LogType::Error, c.reason)) << c.what;
    }
}

TEST(AudioDecoder, OggVorbisDecodesToItsLengthAndPitch) {
    const auto path =
        std::filesystem::path(BRAWNFIRE_CONTENT_DIR).parent_path() / "tests/engine/audio/data/tone440.ogg";
    auto clip = DecodeAudioClip(ReadFile(path), "tone440.ogg");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->channels, 2);
    EXPECT_EQ(clip->frequency, 22050);
    EXPECT_NEAR(clip->Length(), 0.5f, 0.01f);
    // 440 Hz: count rising zero crossings of the left channel over the middle of the clip.
    int crossings = 0;
    // The middle half of about 11025 frames lasts roughly 0.25 s and holds about 110 crossings.
    // One crossing more or less shifts the result by 4 Hz, so the tolerance of 10 allows for about
    // two.
    const int64_t from = clip->SampleFrames() / 4, to = clip->SampleFrames() * 3 / 4;
    for (int64_t i = from; i + 1 < to; ++i)
        if (clip->samples[i * 2] < 0 && clip->samples[(i + 1) * 2] >= 0) ++crossings;
    const double seconds = static_cast<double>(to - from) / clip->frequency;
    EXPECT_NEAR(crossings / seconds, 440, 10);
    int peak = 0;
    for (int16_t s : clip->samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    // -6 dB is a factor of 10^(-6/20), about 0.501 of full scale.
    EXPECT_NEAR(peak / 32768.0, 0.5, 0.05);  // made at -6 dB
}

}  // namespace
