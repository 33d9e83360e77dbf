#include "engine/audio/OfflineBackend.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr int64_t kChunkFrames = 2048;

// One clip sample frame as stereo, reading between frames linearly. Past the end reads silence
// unless the clip loops.
void ReadFrame(const AudioClip& clip, double position, bool loop, float& left, float& right) {
    // Position 99.25 in a 100-frame loop blends 75% of frame 99 with 25% of frame 0; without
    // looping the second part is silence.
    const int64_t frames = clip.SampleFrames();
    const auto i0 = static_cast<int64_t>(std::floor(position));
    const auto frac = static_cast<float>(position - static_cast<double>(i0));
    int64_t i1 = i0 + 1;
    if (loop && i1 >= frames) i1 -= frames;
    const int ch = clip.channels;
    auto at = [&](int64_t i, int c) -> float {
        if (i < 0 || i >= frames) return 0.0f;
        // Mono clips feed the same sample to both sides.
        return clip.samples[static_cast<size_t>(i * ch + (ch > 1 ? c : 0))] * (1.0f / 32768.0f);
    };
    left = at(i0, 0) + (at(i1, 0) - at(i0, 0)) * frac;
    right = at(i0, 1) + (at(i1, 1) - at(i0, 1)) * frac;
}

}  // namespace

OfflineBackend::OfflineBackend(int voiceCount, const std::string& wavPath, int mixRate)
    : mixRate_(mixRate > 0 ? mixRate : 44100), limiter_(mixRate_) {
    voices_.resize(static_cast<size_t>(std::max(voiceCount, 1)));
    mixAt_.resize(voices_.size());
    free_.reserve(voices_.size());
    for (size_t i = voices_.size(); i-- > 0;) free_.push_back(static_cast<VoiceId>(i));
    if (!wavPath.empty() && writer_.Open(wavPath, 2, mixRate_)) {
        mix_.resize(kChunkFrames * 2);
        out_.resize(kChunkFrames * 2);
    }
}

OfflineBackend::~OfflineBackend() {
    writer_.Close();
}

// Gives null for an id that is out of range or not in use, which turns calls on a released voice
// into no-ops.
OfflineBackend::Voice* OfflineBackend::Get(VoiceId v) {
    if (v < 0 || static_cast<size_t>(v) >= voices_.size() || !voices_[static_cast<size_t>(v)].inUse)
        return nullptr;
    return &voices_[static_cast<size_t>(v)];
}
const OfflineBackend::Voice* OfflineBackend::Get(VoiceId v) const {
    return const_cast<OfflineBackend*>(this)->Get(v);
}

VoiceId OfflineBackend::AcquireVoice() {
    if (free_.empty()) return kNoVoice;
    VoiceId v = free_.back();
    free_.pop_back();
    // Clears what the previous user left, such as gain and loop.
    voices_[static_cast<size_t>(v)] = Voice{};
    voices_[static_cast<size_t>(v)].inUse = true;
    return v;
}

void OfflineBackend::ReleaseVoice(VoiceId v) {
    // Releasing twice does nothing the second time, so an id cannot enter free_ twice.
    if (Voice* voice = Get(v)) {
        *voice = Voice{};
        free_.push_back(v);
    }
}

void OfflineBackend::SetClip(VoiceId v, std::shared_ptr<const AudioClip> clip) {
    if (Voice* voice = Get(v)) {
        voice->playing = false;
        voice->ended = false;
        voice->position = 0;
        voice->clip = std::move(clip);
    }
}

void OfflineBackend::SetGain(VoiceId v, float g) {
    if (Voice* voice = Get(v)) voice->gain = g;
}
void OfflineBackend::SetPitch(VoiceId v, float p) {
    if (Voice* voice = Get(v)) voice->pitch = p;
}
void OfflineBackend::SetLoop(VoiceId v, bool loop) {
    if (Voice* voice = Get(v)) voice->loop = loop;
}

void OfflineBackend::Play(VoiceId v) {
    Voice* voice = Get(v);
    if (!voice || !voice->clip) return;
    // A stopped voice keeps its position, which lets SetTime before Play choose the starting
    // point.
    if (voice->playing) voice->position = 0;
    voice->playing = true;
    voice->ended = false;
}

void OfflineBackend::Stop(VoiceId v) {
    if (Voice* voice = Get(v)) {
        voice->playing = false;
        voice->ended = false;
        voice->position = 0;
    }
}

bool OfflineBackend::IsPlaying(VoiceId v) const {
    const Voice* voice = Get(v);
    return voice && voice->playing;
}
bool OfflineBackend::HasEnded(VoiceId v) const {
    const Voice* voice = Get(v);
    return voice && voice->ended;
}

double OfflineBackend::GetTime(VoiceId v) const {
    const Voice* voice = Get(v);
    if (!voice || !voice->clip || voice->clip->frequency <= 0) return 0;
    return voice->position / voice->clip->frequency;
}

void OfflineBackend::SetTime(VoiceId v, double seconds) {
    Voice* voice = Get(v);
    if (!voice || !voice->clip) return;
    const double frames = static_cast<double>(voice->clip->SampleFrames());
    // Seeking past the end lands exactly on the length. A playing voice then ends, or wraps if it
    // loops, at the next Update.
    voice->position = std::clamp(seconds * voice->clip->frequency, 0.0, frames);
}

void OfflineBackend::Mix(int64_t frames) {
    for (size_t i = 0; i < voices_.size(); ++i) mixAt_[i] = voices_[i].position;
    while (frames > 0) {
        const int64_t n = std::min(frames, kChunkFrames);
        std::fill(mix_.begin(), mix_.begin() + n * 2, 0.0f);
        for (size_t i = 0; i < voices_.size(); ++i) {
            const Voice& voice = voices_[i];
            if (!voice.playing || !voice.clip) continue;
            const AudioClip& clip = *voice.clip;
            const double length = static_cast<double>(clip.SampleFrames());
            if (length <= 0) continue;
            const double step = static_cast<double>(voice.pitch) * clip.frequency / mixRate_;
            double p = mixAt_[i];
            for (int64_t k = 0; k < n; ++k) {
                if (p >= length) {
                    if (!voice.loop) break;
                    p = std::fmod(p, length);
                }
                float l, r;
                ReadFrame(clip, p, voice.loop, l, r);
                mix_[static_cast<size_t>(k * 2)] += l * voice.gain;
                mix_[static_cast<size_t>(k * 2 + 1)] += r * voice.gain;
                p += step;
            }
            mixAt_[i] = p;
        }
        limiter_.Process(mix_.data(), n);
        for (int64_t k = 0; k < n * 2; ++k) {
            const float s = std::clamp(mix_[static_cast<size_t>(k)], -1.0f, 1.0f);
            out_[static_cast<size_t>(k)] = static_cast<int16_t>(std::lround(s * 32767.0f));
        }
        writer_.Write(out_.data(), n);
        frames -= n;
    }
}

void OfflineBackend::Update(double dt) {
    // Written this way round so that NaN is rejected along with zero and negative times.
    if (!(dt > 0)) return;
    if (writer_.IsOpen()) {
        // Carries the fraction over so the file keeps pace with real time. At 44100 Hz, steps of
        // 0.0625 s owe 2756.25 frames each: three updates write 2756 and the fourth 2757.
        mixCarry_ += dt * mixRate_;
        const auto frames = static_cast<int64_t>(std::floor(mixCarry_));
        mixCarry_ -= static_cast<double>(frames);
        // Must come before the positions advance, or a voice ending in this update would lose its
        // last frames.
        Mix(frames);
        // Keep the header current about once a second, so a run that is killed leaves a playable file.
        unflushed_ += frames;
        if (unflushed_ >= mixRate_) {
            writer_.Flush();
            unflushed_ = 0;
        }
    }
    // Positions follow the frame time exactly, with or without a file being written.
    for (Voice& voice : voices_) {
        if (!voice.playing || !voice.clip) continue;
        const double length = static_cast<double>(voice.clip->SampleFrames());
        voice.position += dt * voice.pitch * voice.clip->frequency;
        if (voice.position < length) continue;
        // A long step may pass several loops: position 250 in a 100-frame clip becomes 50. The
        // length test keeps an empty looping clip away from fmod by zero; it ends instead.
        if (voice.loop && length > 0) {
            voice.position = std::fmod(voice.position, length);
        } else {
            voice.playing = false;
            voice.ended = true;
            // Back to the start, so GetTime reports 0 and the next Play begins there.
            voice.position = 0;
        }
    }
}

}  // namespace engine
