/*
 * Turns the bytes of a sound file into an AudioClip of 16-bit samples. DecodeAudioClip looks at
 * the leading magic bytes and hands the buffer to DecodeWav, which walks the RIFF chunks itself,
 * or to DecodeOgg, which leaves the decoding to stb_vorbis. Both accept one or two channels and
 * rates from 1 to kMaxFrequency. Rejected input goes through Fail, so callers get a logged reason
 * and a null pointer, not an exception or a half-filled clip.
 */
#include "engine/audio/AudioDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/Log.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>  // the decoder itself comes from the system libstb

namespace engine {

namespace {

constexpr int kMaxFrequency = 384000;

// Returns null so that a decoder can log and leave in one return statement.
std::shared_ptr<AudioClip> Fail(const std::string& name, const std::string& reason) {
    Log::Error("AudioClip " + name + ": " + reason);
    return nullptr;
}

// Assembles the value byte by byte, least significant first, so neither alignment nor the host's
// byte order matters. The top byte is widened to unsigned first because shifting it as an int
// could reach the sign bit.
uint32_t ReadU32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
uint16_t ReadU16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Out-of-range input saturates: 1.5 becomes 32767 and -1.0 becomes -32767. NaN is handled first
// because clamp would pass it through to lround.
int16_t FloatToPcm(float v) {
    if (!(v == v)) return 0;  // NaN
    v = std::clamp(v, -1.0f, 1.0f);
    return static_cast<int16_t>(std::lround(v * 32767.0f));
}

struct WavFormat {
    int tag = 0;  // 1 integer PCM, 3 float
    int channels = 0;
    int frequency = 0;
    int blockAlign = 0;
    int bits = 0;
};

}  // namespace

// Collects the format and data chunks in whatever order they come and validates after the walk. If
// a chunk type repeats, the last one wins.
std::shared_ptr<AudioClip> DecodeWav(const std::string& bytes, const std::string& name) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return Fail(name, "not a RIFF/WAVE file");

    WavFormat fmt;
    bool haveFormat = false;
    const unsigned char* pcm = nullptr;
    size_t pcmBytes = 0;
    size_t at = 12;
    // Requiring a full 8-byte chunk header keeps size - body below from wrapping around.
    while (at + 8 <= size) {
        const unsigned char* chunk = data + at;
        const size_t declared = ReadU32(chunk + 4);
        const size_t body = at + 8;
        const size_t available = std::min(declared, size - body);  // a truncated file keeps what it has
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (available < 16) return Fail(name, "format chunk too short");
            fmt.tag = ReadU16(data + body);
            fmt.channels = ReadU16(data + body + 2);
            // Capping at one above the limit keeps the cast to int in range while the rate check
            // below still rejects the value.
            fmt.frequency = static_cast<int>(std::min<uint32_t>(ReadU32(data + body + 4), kMaxFrequency + 1));
            fmt.blockAlign = ReadU16(data + body + 12);
            fmt.bits = ReadU16(data + body + 14);
            if (fmt.tag == 0xFFFE) {
                // The sub-format tag sits at offsets 24 and 25, so 26 bytes must be present.
                if (available < 26) return Fail(name, "extensible format chunk too short");
                fmt.tag = ReadU16(data + body + 24);  // first two bytes of the sub-format GUID
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            pcm = data + body;
            pcmBytes = available;
        }
        // A chunk running past the end must be the last one. Leaving here also bounds the addition
        // below.
        if (declared > size - body) break;
        // Chunks are padded to an even length: a declared size of 5 advances by 6.
        at = body + declared + (declared & 1);
    }
    if (!haveFormat) return Fail(name, "no format chunk");
    if (!pcm) return Fail(name, "no data chunk");
    if (fmt.channels < 1 || fmt.channels > 2)
        return Fail(name, "unsupported channel count " + std::to_string(fmt.channels));
    if (fmt.frequency < 1 || fmt.frequency > kMaxFrequency)
        return Fail(name, "unsupported sample rate " + std::to_string(fmt.frequency));
    const bool intPcm = fmt.tag == 1 && (fmt.bits == 8 || fmt.bits == 16 || fmt.bits == 24 || fmt.bits == 32);
    const bool floatPcm = fmt.tag == 3 && fmt.bits == 32;
    if (!intPcm && !floatPcm)
        return Fail(name,
                    "unsupported sample format " + std::to_string(fmt.tag) + "/" + std::to_string(fmt.bits));
    const int bytesPerSample = fmt.bits / 8;
    // Stereo 24-bit, for example, must have blocks of 6 bytes. Passing this check also means
    // blockAlign is not zero, which the division below relies on.
    if (fmt.blockAlign != bytesPerSample * fmt.channels) return Fail(name, "inconsistent block size");

    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->channels = fmt.channels;
    clip->frequency = fmt.frequency;
    // Dividing first drops an incomplete last frame: 10 bytes of 16-bit stereo give 2 frames, so 4
    // samples.
    const size_t count = pcmBytes / fmt.blockAlign * fmt.channels;
    clip->samples.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* s = pcm + i * bytesPerSample;
        int16_t v = 0;
        if (floatPcm) {
            float f;
            std::memcpy(&f, s, 4);
            v = FloatToPcm(f);
        } else if (fmt.bits == 8) {
            // 8-bit WAV samples are unsigned with silence at 128, so 0 maps to -32768 and 255 to
            // 32512.
            v = static_cast<int16_t>((s[0] - 128) * 256);
        } else {
            // Keep the top 16 bits of wider samples.
            const unsigned char* top = s + bytesPerSample - 2;
            v = static_cast<int16_t>(ReadU16(top));
        }
        clip->samples[i] = v;
    }
    return clip;
}

std::shared_ptr<AudioClip> DecodeOgg(const std::string& bytes, const std::string& name) {
    // stb_vorbis takes the length as an int.
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) return Fail(name, "file too large");
    int channels = 0;
    int frequency = 0;
    short* output = nullptr;
    const int frames =
        stb_vorbis_decode_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                 static_cast<int>(bytes.size()), &channels, &frequency, &output);
    // The output buffer is allocated by stb_vorbis with malloc, so each path out of here has to
    // free it.
    if (frames < 0 || !output) {
        std::free(output);
        return Fail(name, "not a readable Ogg Vorbis stream");
    }
    if (channels < 1 || channels > 2 || frequency < 1 || frequency > kMaxFrequency) {
        std::free(output);
        return Fail(name, "unsupported stream (" + std::to_string(channels) + " channels, " +
                              std::to_string(frequency) + " Hz)");
    }
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->channels = channels;
    clip->frequency = frequency;
    // The frame count is per channel, hence the multiplication.
    clip->samples.assign(output, output + static_cast<size_t>(frames) * channels);
    std::free(output);
    return clip;
}

std::shared_ptr<AudioClip> DecodeAudioClip(const std::string& bytes, const std::string& name) {
    if (bytes.size() >= 12 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WAVE") == 0)
        return DecodeWav(bytes, name);
    if (bytes.size() >= 4 && bytes.compare(0, 4, "OggS") == 0) return DecodeOgg(bytes, name);
    return Fail(name, "unknown audio format (expected WAV or Ogg Vorbis)");
}

}  // namespace engine
