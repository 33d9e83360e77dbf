/*
 * Turns requests by clip name into playback on two BGM channels and a fixed set of SE channels.
 * ManualStart builds the channels and the clip cache, ManualUpdate advances them, and Dispose
 * returns to the unstarted state, in which play requests do nothing. The BGM channels swap roles
 * on each BGM request that gets through, stops included: nextBgmChannelIndex is the channel the
 * next request fills, and 1 minus it is the current one. Volumes are decibels, so master, group
 * and clip levels are added, not multiplied.
 */
#include "kit/sound/SoundManager.h"

#include <cfloat>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/resources/Resources.h"

namespace Orvell {

float SoundManager::FromDecibel(float decibel) {
    // -20 dB gives 0.1 and 0 dB gives 1.
    return std::pow(10.0f, decibel / 20.0f);
}

float SoundManager::ToDecibel(float linear) {
    // Zero, negative and NaN input gives the lowest finite float, where log10 would give -infinity
    // or NaN.
    return linear > 0 ? 20.0f * std::log10(linear) : -FLT_MAX;
}

SoundManager::SoundManager(const SoundManager&) = default;
SoundManager::~SoundManager() = default;

void SoundManager::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    Visit(v, "seChannelCount", seChannelCount);
    Visit(v, "masterVolume", masterVolume);
    Visit(v, "bgmVolume", bgmVolume);
    Visit(v, "seVolume", seVolume);
    Visit(v, "assetRootPath", assetRootPath);
    Visit(v, "silenceDb", silenceDb);
    Visit(v, "clipCacheSize", clipCacheSize);
    Visit(v, "autoStart", autoStart);
    Visit(v, "autoUpdate", autoUpdate);
}

void SoundManager::Start() {
    if (autoStart) ManualStart();
}

void SoundManager::Update() {
    // Unscaled time keeps fades and delays running while the game's time scale is zero.
    if (autoUpdate) ManualUpdate(engine::Time::unscaledDeltaTime());
}

void SoundManager::OnDestroy() {
    // Destroying a channel node that goes with ours anyway is harmless; a lone component leaves none.
    Dispose();
}

void SoundManager::ManualStart() {
    if (run_->started_) {
        engine::Log::Warning("SoundManager.ManualStart: already started");
        return;
    }
    if (!GetNode()) {
        engine::Log::Error("SoundManager.ManualStart: the manager is on no node");
        return;
    }
    run_->started_ = true;
    engine::Node& parent = node();
    run_->bgmChannels.reserve(2);
    run_->bgmChannels.emplace_back(parent, "BgmChannel0");
    run_->bgmChannels.emplace_back(parent, "BgmChannel1");
    // A negative setting must become 0 here, as the cast to size_t would turn it into a huge
    // reservation.
    const int32_t count = seChannelCount > 0 ? seChannelCount : 0;
    run_->seChannels.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        run_->seChannels.emplace_back(parent, "SeChannel" + std::to_string(i));
    engine::Resources* resources = resources_ ? resources_ : engine::Resources::Current();
    if (!resources) engine::Log::Error("SoundManager.ManualStart: no Resources; clips cannot be loaded");
    // The cache is made even without Resources. The other methods test this pointer to learn
    // whether the manager is running.
    run_->clipManager = std::make_unique<ClipManager>(resources, assetRootPath, clipCacheSize);
}

void SoundManager::ManualUpdate(float deltaTime) {
    if (!run_->clipManager) return;
    run_->now_ += deltaTime;
    run_->clipManager->ManualUpdate(deltaTime);
    for (Channel& c : run_->seChannels) c.ManualUpdate(deltaTime, masterVolume + seVolume, silenceDb);
    for (Channel& c : run_->bgmChannels) c.ManualUpdate(deltaTime, masterVolume + bgmVolume, silenceDb);
    // The reservation already swapped the roles, so the "next" index is the old track here and 1
    // minus it the paused new one. Checking after the channel updates lets the new track be
    // released in the same step in which the old one ends.
    if (run_->bgmReserved && !run_->bgmChannels[static_cast<size_t>(run_->nextBgmChannelIndex)].Busy()) {
        run_->bgmChannels[static_cast<size_t>(1 - run_->nextBgmChannelIndex)].EndPause();
        run_->bgmReserved = false;
    }
}

void SoundManager::Dispose() {
    // Channels hold references to clips, so they are disposed before the cache.
    // nextBgmChannelIndex and now_ keep their values; either index suits the two channels of a
    // later ManualStart.
    for (Channel& c : run_->bgmChannels) c.Dispose();
    for (Channel& c : run_->seChannels) c.Dispose();
    run_->bgmChannels.clear();
    run_->seChannels.clear();
    if (run_->clipManager) run_->clipManager->Dispose();
    run_->clipManager.reset();
    run_->bgmReserved = false;
    run_->started_ = false;
}

int32_t SoundManager::PlaySe(std::string_view name, float volume, bool loop, bool stopSame, float pitch,
                             float delay) {
    // A total equal to the threshold counts as silent: -50 master, -20 SE and -10 for the clip
    // make -80, which the default silenceDb rejects.
    if (!Audible(masterVolume + seVolume + volume)) return NoChannel;
    if (!run_->clipManager) return NoChannel;
    const double now = run_->now_;
    int32_t freeIndex = NoChannel;
    int32_t stealIndex = NoChannel;
    double bestScore = FLT_MAX;
    for (size_t i = 0; i < run_->seChannels.size(); ++i) {
        Channel& c = run_->seChannels[i];
        if (c.Busy()) {
            // A channel with the same clip is reused even if a free one was already found, which
            // is why the search goes on past the first free channel.
            if (stopSame && name == c.ClipName()) {
                c.StopImmediately();
                freeIndex = static_cast<int32_t>(i);
                break;
            }
            // Quietest first, allowing 10 dB per second still to play.
            const double score = c.Volume + 10.0 * (c.EstimatedEndTime - now);
            // The lowest score is stolen. A sound at -20 dB with 3 s left scores 10, one at 0 dB
            // with 0.5 s left scores 5, so the louder but nearly finished one goes.
            if (score < bestScore) {
                stealIndex = static_cast<int32_t>(i);
                bestScore = score;
            }
        } else if (freeIndex == NoChannel) {
            freeIndex = static_cast<int32_t>(i);
        }
    }
    const int32_t chosen = freeIndex != NoChannel ? freeIndex : stealIndex;
    // With no SE channels at all nothing is chosen, and the clip is not loaded either.
    if (chosen != NoChannel) {
        const std::shared_ptr<Clip>& clip = run_->clipManager->Load(name);
        run_->seChannels[static_cast<size_t>(chosen)].RequestPlay(clip, volume, seVolume + masterVolume, loop,
                                                                  pitch, delay, 0, false, silenceDb, now);
    }
    // The index names a channel, not a sound: once the channel is reused, a kept index acts on the
    // newer sound.
    return chosen;
}

void SoundManager::PlayBgm(std::string_view name, float volume, bool loop, float fadeOutDuration,
                           float fadeInDuration, float overlapDuration, bool ignoreSame) {
    // An inaudible request returns before any change, so the current BGM plays on.
    if (!Audible(masterVolume + bgmVolume + volume)) return;
    PlayBgmInternal(name, volume, loop, fadeOutDuration, fadeInDuration, overlapDuration, ignoreSame);
}

void SoundManager::ReserveBgm(std::string_view name, float volume, bool loop, float fadeInDuration,
                              bool ignoreSame) {
    if (!Audible(masterVolume + bgmVolume + volume)) return;
    PlayBgmInternal(name, volume, loop, 0, fadeInDuration, OverlapDurationUntilEnd, ignoreSame);
}

void SoundManager::StopBgm(float fadeDuration) {
    // The empty name means stop without a successor. ignoreSame must be false, since an empty name
    // equals BgmName() when the current channel holds no clip, and the call would return before
    // clearing bgmReserved.
    PlayBgmInternal({}, 0, false, fadeDuration, 0, 0, false);
}

void SoundManager::PlayBgmInternal(std::string_view clipName, float volume, bool loop, float fadeOutDuration,
                                   float fadeInDuration, float overlapDuration, bool ignoreSame) {
    if (!run_->clipManager) return;
    if (ignoreSame && clipName == BgmName()) return;
    Channel& current = run_->bgmChannels[static_cast<size_t>(1 - run_->nextBgmChannelIndex)];
    Channel& next = run_->bgmChannels[static_cast<size_t>(run_->nextBgmChannelIndex)];
    // A reserved track leaves the current one playing. The new one is requested paused and without
    // delay, and ManualUpdate releases it.
    if (overlapDuration == OverlapDurationUntilEnd) {
        run_->bgmReserved = true;
        overlapDuration = 0;
        fadeOutDuration = 0;
    } else {
        run_->bgmReserved = false;
        if (current.Busy()) {
            current.Stop(fadeOutDuration, silenceDb);
        } else {
            // With nothing playing there is nothing to overlap, so a positive overlap is dropped.
            // A negative one is a wanted gap and stays.
            overlapDuration = std::min(overlapDuration, 0.0f);
            fadeOutDuration = 0;
        }
    }
    if (!clipName.empty()) {
        const std::shared_ptr<Clip>& clip = run_->clipManager->Load(clipName);
        // The delay is fade-out minus overlap: 0.5 s and 0.2 s start the new track after 0.3 s. An
        // overlap of -1 with nothing playing gives 0 + 1 = 1 s.
        next.RequestPlay(clip, volume, bgmVolume + masterVolume, loop, 1, fadeOutDuration - overlapDuration,
                         fadeInDuration, run_->bgmReserved, silenceDb, run_->now_);
    }
    // Swapped even when no clip was given, so after a stop the fading channel is no longer the
    // current one.
    run_->nextBgmChannelIndex = 1 - run_->nextBgmChannelIndex;
}

// Indexes out of range are ignored, here and in SetSeVolume and StopSe, so PlaySe's NoChannel can
// be passed on unchecked.
void SoundManager::SetSePitch(int32_t channelIndex, float pitch) {
    if (ValidSeIndex(channelIndex)) run_->seChannels[static_cast<size_t>(channelIndex)].SetPitch(pitch);
}

void SoundManager::SetSeVolume(int32_t channelIndex, float volume) {
    if (ValidSeIndex(channelIndex)) run_->seChannels[static_cast<size_t>(channelIndex)].SetVolume(volume);
}

void SoundManager::StopSe(int32_t channelIndex, float fadeDuration) {
    if (ValidSeIndex(channelIndex))
        run_->seChannels[static_cast<size_t>(channelIndex)].Stop(fadeDuration, silenceDb);
}

// Stops every channel holding this clip, as several can when it was played with stopSame off.
void SoundManager::StopSe(std::string_view name, float fadeDuration) {
    for (Channel& c : run_->seChannels)
        if (c.ClipName() == name) c.Stop(fadeDuration, silenceDb);
}

void SoundManager::StopAllLoopSe() {
    for (Channel& c : run_->seChannels)
        if (c.Looping()) c.StopImmediately();
}

void SoundManager::StopAllSe() {
    for (Channel& c : run_->seChannels) c.StopImmediately();
}

void SoundManager::StopAll(bool immediately) {
    // The flag affects only the BGM fade; sound effects stop at once in both cases.
    StopBgm(immediately ? 0.0f : 0.5f);
    StopAllSe();
}

void SoundManager::Preload(const std::vector<std::string>& names) {
    for (const std::string& name : names) Preload(name);
}

void SoundManager::Preload(std::string_view name) {
    // Only requests the clip; no channel takes it, so preloading alone adds no channel reference.
    if (run_->clipManager) run_->clipManager->Load(name);
}

void SoundManager::UnloadUnused() {
    if (run_->clipManager) run_->clipManager->UnloadUnused();
}

// Checks both channels, so an outgoing track still fading counts. BgmLooping and BgmName look at
// the current channel only.
bool SoundManager::BgmPlaying() const {
    for (const Channel& c : run_->bgmChannels)
        if (c.Playing) return true;
    return false;
}

bool SoundManager::BgmLooping() const {
    // The channels exist only between ManualStart and Dispose; indexing the empty vector would be
    // undefined.
    if (run_->bgmChannels.empty()) return false;
    const Channel& current = run_->bgmChannels[static_cast<size_t>(1 - run_->nextBgmChannelIndex)];
    return current.Playing && current.Looping();
}

std::string_view SoundManager::BgmName() const {
    if (run_->bgmChannels.empty()) return {};
    // The view points into the clip's own name, so copy it if it must outlive the clip.
    return run_->bgmChannels[static_cast<size_t>(1 - run_->nextBgmChannelIndex)].ClipName();
}

bool SoundManager::IsClipLoading(std::string_view name) const {
    return run_->clipManager && run_->clipManager->IsLoading(name);
}

bool SoundManager::IsAnyClipLoading(const std::vector<std::string>& names) const {
    for (const std::string& name : names)
        if (IsClipLoading(name)) return true;
    return false;
}

}  // namespace Orvell
