#include <algorithm>

#include "engine/scene/Scene.h"
#include "kit/sound/SoundManager.h"

namespace Orvell {

namespace {
// A looping request never ends: the largest date-time, as seconds (so it is stolen last, not never).
constexpr double kEndOfTime = 315537897600.0;
}  // namespace

SoundManager::Channel::Channel(engine::Node& parent, std::string name) {
    engine::Node* n = parent.AddChild(std::move(name));
    source = n->AddComponent<engine::AudioSource>();
}

bool SoundManager::Channel::Looping() const {
    engine::AudioSource* s = source.Get();
    return s && s->Loop();
}

void SoundManager::Channel::RequestPlay(const std::shared_ptr<SoundManager::Clip>& clip, float baseVolume,
                                        float volumeModifier, bool loop, float pitch, float delaySeconds,
                                        float fadeDuration, bool startWithPaused, float silence, double now) {
    if (clip->Exception) return;
    StopImmediately();
    BaseVolume = Volume = baseVolume;
    engine::AudioSource* s = source.Get();
    if (s) {
        s->SetLoop(loop);
        s->SetPitch(pitch);
    }
    Clip = clip;
    Clip->Refer();
    playRequested = true;
    // A negative or NaN fade-in would fall and stop the track at once, or make its level NaN: no fade.
    if (!(fadeDuration > 0)) {
        fadeSpeed = 0;
        fadedVolume = baseVolume;
    } else {
        fadeSpeed = (baseVolume - silence) / fadeDuration;  // a fade-in from silence
        fadedVolume = silence;
    }
    if (s) s->SetVolume(FromDecibel(fadedVolume + volumeModifier));
    delay = delaySeconds;
    paused = startWithPaused;
    ManualUpdate(0, volumeModifier, silence);
    EstimatedEndTime = loop ? kEndOfTime : now + clip->Length();
}

void SoundManager::Channel::ManualUpdate(float deltaTime, float volumeModifier, float silence) {
    if (paused) return;
    if (playRequested && !TryPlay(deltaTime)) return;
    if (!Playing) return;
    // A zero step leaves the level alone (an instant fade times 0 would be NaN).
    if (fadeSpeed != 0 && deltaTime != 0) {
        float v = fadedVolume + fadeSpeed * deltaTime;
        if (v < silence)
            v = silence;
        else if (v > 0)
            v = 0;  // a fade-in rises at its rate up to 0 dB, not to the base volume
        fadedVolume = v;
        if (fadedVolume <= silence && fadeSpeed < 0) {
            StopImmediately();
            return;
        }
    }
    UpdateVolume(volumeModifier);
}

// False while the request still waits for its delay or its clip.
bool SoundManager::Channel::TryPlay(float deltaTime) {
    const float before = delay;
    delay = before - deltaTime;
    if (before > 0 || Clip->Loading()) return false;
    playRequested = false;
    if (Clip->AudioClip) {
        if (engine::AudioSource* s = source.Get()) {
            s->SetClip(Clip->AudioClip);
            s->Play();
        }
        Playing = true;
    }
    return true;
}

void SoundManager::Channel::UpdateVolume(float volumeModifier) {
    engine::AudioSource* s = source.Get();
    if (!s) return;
    if (s->IsPlaying()) {
        const float total = fadedVolume + volumeModifier;
        if (total != Volume) {
            Volume = total;
            s->SetVolume(FromDecibel(total));
        }
        if (s->Time() != 0) actuallyStarted = true;
    } else if (actuallyStarted || s->HasEnded()) {
        // Ended. HasEnded also catches a clip shorter than one frame, whose position was never seen off 0.
        StopImmediately();
    }
}

void SoundManager::Channel::Stop(float fadeDuration, float silence) {
    // Always downwards: a duration of 0 (or a base volume already at silence) stops at the next step.
    float speed = fadeDuration > 0 ? (silence - BaseVolume) / fadeDuration : -INFINITY;
    if (!(speed < 0)) speed = -INFINITY;
    fadeSpeed = speed;
}

void SoundManager::Channel::StopImmediately() {
    if (engine::AudioSource* s = source.Get()) {
        s->Stop();
        s->SetClip(nullptr);  // lets an evicted clip's samples go
    }
    if (Clip) {
        Clip->Release();
        Clip.reset();
    }
    playRequested = false;
    actuallyStarted = false;
    Playing = false;
}

void SoundManager::Channel::SetPitch(float pitch) {
    if (engine::AudioSource* s = source.Get()) s->SetPitch(pitch);
}

void SoundManager::Channel::Dispose() {
    StopImmediately();
    if (engine::AudioSource* s = source.Get()) engine::Destroy(s->GetNode());
    source.Reset();
}

}  // namespace Orvell
