/*
 * Keeps a source's clip and settings, and mirrors them to a backend voice while it holds one. Play
 * and SetTime take a voice on demand through Voice(true); the other setters and Stop use
 * Voice(false) and touch the backend only if a voice is already held. The link carries a lifetime
 * watch that is checked before the device pointer is used, since the device may go first.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
// Infinity and NaN become normal speed; 0 or a negative pitch becomes 0.01, so playback always
// moves forward.
float SanePitch(float p) {
    return std::isfinite(p) ? std::clamp(p, 0.01f, 100.0f) : 1.0f;
}
float SaneGain(float g) {
    return std::isfinite(g) ? std::max(g, 0.0f) : 0.0f;
}
}  // namespace

AudioSource::~AudioSource() {
    ReleaseVoice();
}

void AudioSource::Fields(FieldVisitor& v) {
    Component::Fields(v);
    Visit(v, "volume", volume_);
    Visit(v, "pitch", pitch_);
    Visit(v, "loop", loop_);
    // Reading writes the members directly, bypassing the setters, so their limits are applied
    // here.
    if (v.IsReading()) {
        volume_ = SaneGain(volume_);
        pitch_ = SanePitch(pitch_);
    }
}

void AudioSource::OnDestroy() {
    // The destructor calls this again, which is harmless because the first release clears the
    // voice id.
    ReleaseVoice();
}

// Returns the backend of the held voice, or null. With acquire set it tries to take one, which
// needs a node in a scene whose AudioSystem still has a device.
AudioBackend* AudioSource::Voice(bool acquire) {
    VoiceLink& link = link_.value;
    if (link.voice != kNoVoice) {
        if (link.deviceAlive.Alive()) return &link.device->Backend();
        // The voice died with its device. Resetting the whole link also clears warned, so a later
        // failure is logged again.
        link = VoiceLink{};
    }
    if (!acquire) return nullptr;
    Scene* scene = GetNode() ? GetNode()->GetScene() : nullptr;
    AudioSystem* system = scene ? scene->GetSystem<AudioSystem>() : nullptr;
    AudioDevice* device = system ? system->Device() : nullptr;
    if (!device) {
        if (!link.warned)
            Log::Warning("AudioSource " + (GetNode() ? GetNode()->name : std::string("?")) +
                         ": the scene has no AudioSystem (or its device is gone); nothing plays");
        link.warned = true;
        return nullptr;
    }
    AudioBackend& backend = device->Backend();
    const VoiceId voice = backend.AcquireVoice();
    if (voice == kNoVoice) {
        if (!link.warned)
            Log::Warning("AudioSource " + GetNode()->name + ": every voice is in use; nothing plays");
        link.warned = true;
        return nullptr;
    }
    link.device = device;
    link.deviceAlive = link.device->Watch();
    link.voice = voice;
    // A voice starts with no knowledge of this source, so everything set earlier is handed over
    // now.
    backend.SetClip(voice, clip_);
    backend.SetGain(voice, volume_);
    backend.SetPitch(voice, pitch_);
    backend.SetLoop(voice, loop_);
    return &backend;
}

const AudioBackend* AudioSource::Voice() const {
    const VoiceLink& link = link_.value;
    return link.voice != kNoVoice && link.deviceAlive.Alive() ? &link.device->Backend() : nullptr;
}

void AudioSource::ReleaseVoice() {
    VoiceLink& link = link_.value;
    if (link.voice != kNoVoice && link.deviceAlive.Alive()) link.device->Backend().ReleaseVoice(link.voice);
    link.voice = kNoVoice;
    link.device = nullptr;
}

void AudioSource::SetClip(std::shared_ptr<const AudioClip> clip) {
    // The backend gets its own reference before clip_ takes over the argument; moving first would
    // pass it null.
    if (AudioBackend* b = Voice(false)) b->SetClip(link_->voice, clip);
    clip_ = std::move(clip);
}

void AudioSource::SetVolume(float g) {
    volume_ = SaneGain(g);
    if (AudioBackend* b = Voice(false)) b->SetGain(link_->voice, volume_);
}

void AudioSource::SetPitch(float p) {
    pitch_ = SanePitch(p);
    if (AudioBackend* b = Voice(false)) b->SetPitch(link_->voice, pitch_);
}

void AudioSource::SetLoop(bool loop) {
    loop_ = loop;
    if (AudioBackend* b = Voice(false)) b->SetLoop(link_->voice, loop_);
}

void AudioSource::Play() {
    if (!clip_) return;
    if (AudioBackend* b = Voice(true)) b->Play(link_->voice);
}

void AudioSource::Stop() {
    if (AudioBackend* b = Voice(false)) b->Stop(link_->voice);
}

bool AudioSource::IsPlaying() const {
    const AudioBackend* b = Voice();
    return b && b->IsPlaying(link_->voice);
}

bool AudioSource::HasEnded() const {
    const AudioBackend* b = Voice();
    return b && b->HasEnded(link_->voice);
}

float AudioSource::Time() const {
    const AudioBackend* b = Voice();
    return b ? static_cast<float>(b->GetTime(link_->voice)) : 0.0f;
}

void AudioSource::SetTime(float seconds) {
    if (!clip_) return;
    // Takes a voice even while stopped, because the position is stored there for the next Play.
    if (AudioBackend* b = Voice(true)) b->SetTime(link_->voice, std::isfinite(seconds) ? seconds : 0.0f);
}

}  // namespace engine
