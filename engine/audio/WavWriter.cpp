/*
 * Produces 16-bit PCM WAV data, either streamed to a file or built as a string in memory, with
 * both paths sharing BuildHeader. The streaming writer first puts down a header for zero frames,
 * appends samples behind it, and later overwrites that header in place once the length is known.
 * Open must succeed before Write has any effect, and Flush or Close brings the sizes up to date.
 */
#include "engine/audio/WavWriter.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"

namespace engine {

namespace {

void PutU32(unsigned char* p, uint32_t v) {
    p[0] = v & 0xFF;
    p[1] = (v >> 8) & 0xFF;
    p[2] = (v >> 16) & 0xFF;
    p[3] = (v >> 24) & 0xFF;
}
void PutU16(unsigned char* p, uint16_t v) {
    p[0] = v & 0xFF;
    p[1] = (v >> 8) & 0xFF;
}

// Sizes beyond 4 GB are capped; players read such files to their end anyway.
void BuildHeader(unsigned char (&h)[44], int channels, int frequency, int64_t frames) {
    // The cap leaves room for the 36 header bytes that the RIFF size adds, so that sum still fits
    // 32 bits. For example, 100 stereo frames give 100 * 2 * 2 = 400 data bytes and a RIFF size of
    // 436.
    const uint64_t dataBytes =
        std::min<uint64_t>(static_cast<uint64_t>(frames) * channels * 2, 0xFFFFFFFFull - 36);
    std::memcpy(h, "RIFF", 4);
    PutU32(h + 4, static_cast<uint32_t>(36 + dataBytes));
    std::memcpy(h + 8, "WAVEfmt ", 8);
    PutU32(h + 16, 16);
    PutU16(h + 20, 1);
    PutU16(h + 22, static_cast<uint16_t>(channels));
    PutU32(h + 24, static_cast<uint32_t>(frequency));
    PutU32(h + 28, static_cast<uint32_t>(frequency * channels * 2));
    PutU16(h + 32, static_cast<uint16_t>(channels * 2));
    PutU16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    PutU32(h + 40, static_cast<uint32_t>(dataBytes));
}

}  // namespace

bool WavWriter::Open(const std::string& path, int channels, int frequency) {
    // Finishes a file that is still open, so its header is completed before the handle is
    // replaced.
    Close();
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        Log::Error("WavWriter: cannot create " + path);
        return false;
    }
    channels_ = channels;
    frequency_ = frequency;
    frames_ = 0;
    // Reserves the 44 bytes that Flush later rewrites; the samples follow directly.
    WriteHeader();
    return true;
}

void WavWriter::WriteHeader() {
    unsigned char h[44];
    BuildHeader(h, channels_, frequency_, frames_);
    std::fwrite(h, 1, sizeof h, file_);
}

void WavWriter::Write(const int16_t* interleaved, int64_t frames) {
    if (!file_ || frames <= 0) return;
    // Little-endian on every platform we build for; the file format is little-endian too.
    std::fwrite(interleaved, sizeof(int16_t) * channels_, static_cast<size_t>(frames), file_);
    frames_ += frames;
}

void WavWriter::Flush() {
    if (!file_) return;
    std::fseek(file_, 0, SEEK_SET);
    WriteHeader();
    // Back to the end, or the next Write would overwrite the samples after the header.
    std::fseek(file_, 0, SEEK_END);
    std::fflush(file_);
}

void WavWriter::Close() {
    if (!file_) return;
    Flush();
    std::fclose(file_);
    // The null handle makes a second Close, including the destructor's, do nothing. The frame
    // count is kept until the next Open.
    file_ = nullptr;
}

std::string EncodeWav(const AudioClip& clip) {
    unsigned char h[44];
    BuildHeader(h, clip.channels, clip.frequency, clip.SampleFrames());
    std::string out(reinterpret_cast<const char*>(h), sizeof h);
    for (int16_t s : clip.samples) {
        // Going through unsigned keeps the shift free of sign bits, and writing low byte first
        // gives little-endian on any host: -2 is 0xFFFE and becomes FE, FF.
        const auto u = static_cast<uint16_t>(s);
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

}  // namespace engine
