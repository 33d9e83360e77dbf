#include "kit/sound/SoundManager.h"

#include <cfloat>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/resources/Resources.h"

namespace Orvell {

float SoundManager::FromDecibel(float decibel) {
    return std::pow(10.0f, decibel / 20.0f);
}

float SoundManager::ToDecibel(float linear) {
    return linear > 0 ? 20.0f * std::log10(linear) : -FLT_MAX;
}

SoundManager::SoundManager(const SoundManager& o)
    : engine::Behaviour(o),
      seChannelCount(o.seChannelCount),
      masterVolume(o.masterVolume),
      bgmVolume(o.bgmVolume),
      seVolume(o.seVolume),
      assetRootPath(o.assetRootPath),
      silenceDb(o.silenceDb),
      clipCacheSize(o.clipCacheSize),
      autoStart(o.autoStart),
      autoUpdate(o.autoUpdate),
      resources_(o.resources_) {}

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
    if (autoUpdate) ManualUpdate(engine::Time::unscaledDeltaTime());
}

void SoundManager::OnDestroy() {
    // Destroying a channel node that goes with ours anyway is harmless; a lone component leaves none.
    Dispose();
}

void SoundManager::ManualStart() {
    if (started_) {
        engine::Log::Warning("SoundManager.ManualStart: already started");
        return;
    }
    if (!GetNode()) {
        engine::Log::Error("SoundManager.ManualStart: the manager is on no node");
        return;
    }
    started_ = true;
    engine::Node& parent = node();
    bgmChannels.reserve(2);
    bgmChannels.emplace_back(parent, "BgmChannel0");
    bgmChannels.emplace_back(parent, "BgmChannel1");
    const int32_t count = seChannelCount > 0 ? seChannelCount : 0;
    seChannels.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) seChannels.emplace_back(parent, "SeChannel" + std::to_string(i));
    engine::Resources* resources = resources_ ? resources_ : engine::Resources::Current();
    if (!resources) engine::Log::Error("SoundManager.ManualStart: no Resources; clips cannot be loaded");
    clipManager = std::make_unique<ClipManager>(resources, assetRootPath, clipCacheSize);
}

void SoundManager::ManualUpdate(float deltaTime) {
    if (!clipManager) return;
    now_ += deltaTime;
    clipManager->ManualUpdate(deltaTime);
    for (Channel& c : seChannels) c.ManualUpdate(deltaTime, masterVolume + seVolume, silenceDb);
    for (Channel& c : bgmChannels) c.ManualUpdate(deltaTime, masterVolume + bgmVolume, silenceDb);
    if (bgmReserved && !bgmChannels[static_cast<size_t>(nextBgmChannelIndex)].Busy()) {
        bgmChannels[static_cast<size_t>(1 - nextBgmChannelIndex)].EndPause();
        bgmReserved = false;
    }
}

void SoundManager::Dispose() {
    for (Channel& c : bgmChannels) c.Dispose();
    for (Channel& c : seChannels) c.Dispose();
    bgmChannels.clear();
    seChannels.clear();
    if (clipManager) clipManager->Dispose();
    clipManager.reset();
    bgmReserved = false;
    started_ = false;
}

int32_t SoundManager::PlaySe(std::string_view name, float volume, bool loop, bool stopSame, float pitch,
                             float delay) {
    if (!Audible(masterVolume + seVolume + volume)) return NoChannel;
    if (!clipManager) return NoChannel;
    const double now = now_;
    int32_t freeIndex = NoChannel;
    int32_t stealIndex = NoChannel;
    double bestScore = FLT_MAX;
    for (size_t i = 0; i < seChannels.size(); ++i) {
        Channel& c = seChannels[i];
        if (c.Busy()) {
            if (stopSame && name == c.ClipName()) {
                c.StopImmediately();
                freeIndex = static_cast<int32_t>(i);
                break;
            }
            // Quietest first, allowing 10 dB per second still to play.
            const double score = c.Volume + 10.0 * (c.EstimatedEndTime - now);
            if (score < bestScore) {
                stealIndex = static_cast<int32_t>(i);
                bestScore = score;
            }
        } else if (freeIndex == NoChannel) {
            freeIndex = static_cast<int32_t>(i);
        }
    }
    const int32_t chosen = freeIndex != NoChannel ? freeIndex : stealIndex;
    if (chosen != NoChannel) {
        const std::shared_ptr<Clip>& clip = clipManager->Load(name);
        seChannels[static_cast<size_t>(chosen)].RequestPlay(clip, volume, seVolume + masterVolume, loop,
                                                            pitch, delay, 0, false, silenceDb, now);
    }
    return chosen;
}

void SoundManager::PlayBgm(std::string_view name, float volume, bool loop, float fadeOutDuration,
                           float fadeInDuration, float overlapDuration, bool ignoreSame) {
    if (!Audible(masterVolume + bgmVolume + volume)) return;
    PlayBgmInternal(name, volume, loop, fadeOutDuration, fadeInDuration, overlapDuration, ignoreSame);
}

void SoundManager::ReserveBgm(std::string_view name, float volume, bool loop, float fadeInDuration,
                              bool ignoreSame) {
    if (!Audible(masterVolume + bgmVolume + volume)) return;
    PlayBgmInternal(name, volume, loop, 0, fadeInDuration, OverlapDurationUntilEnd, ignoreSame);
}

void SoundManager::StopBgm(float fadeDuration) {
    PlayBgmInternal({}, 0, false, fadeDuration, 0, 0, false);
}

void SoundManager::PlayBgmInternal(std::string_view clipName, float volume, bool loop, float fadeOutDuration,
                                   float fadeInDuration, float overlapDuration, bool ignoreSame) {
    if (!clipManager) return;
    if (ignoreSame && clipName == BgmName()) return;
    Channel& current = bgmChannels[static_cast<size_t>(1 - nextBgmChannelIndex)];
    Channel& next = bgmChannels[static_cast<size_t>(nextBgmChannelIndex)];
    if (overlapDuration == OverlapDurationUntilEnd) {
        bgmReserved = true;
        overlapDuration = 0;
        fadeOutDuration = 0;
    } else {
        bgmReserved = false;
        if (current.Busy()) {
            current.Stop(fadeOutDuration, silenceDb);
        } else {
            overlapDuration = std::min(overlapDuration, 0.0f);
            fadeOutDuration = 0;
        }
    }
    if (!clipName.empty()) {
        const std::shared_ptr<Clip>& clip = clipManager->Load(clipName);
        next.RequestPlay(clip, volume, bgmVolume + masterVolume, loop, 1, fadeOutDuration - overlapDuration,
                         fadeInDuration, bgmReserved, silenceDb, now_);
    }
    nextBgmChannelIndex = 1 - nextBgmChannelIndex;
}

void SoundManager::SetSePitch(int32_t channelIndex, float pitch) {
    if (ValidSeIndex(channelIndex)) seChannels[static_cast<size_t>(channelIndex)].SetPitch(pitch);
}

void SoundManager::SetSeVolume(int32_t channelIndex, float volume) {
    if (ValidSeIndex(channelIndex)) seChannels[static_cast<size_t>(channelIndex)].SetVolume(volume);
}

void SoundManager::StopSe(int32_t channelIndex, float fadeDuration) {
    if (ValidSeIndex(channelIndex))
        seChannels[static_cast<size_t>(channelIndex)].Stop(fadeDuration, silenceDb);
}

void SoundManager::StopSe(std::string_view name, float fadeDuration) {
    for (Channel& c : seChannels)
        if (c.ClipName() == name) c.Stop(fadeDuration, silenceDb);
}

void SoundManager::StopAllLoopSe() {
    for (Channel& c : seChannels)
        if (c.Looping()) c.StopImmediately();
}

void SoundManager::StopAllSe() {
    for (Channel& c : seChannels) c.StopImmediately();
}

void SoundManager::StopAll(bool immediately) {
    StopBgm(immediately ? 0.0f : 0.5f);
    StopAllSe();
}

void SoundManager::Preload(const std::vector<std::string>& names) {
    for (const std::string& name : names) Preload(name);
}

void SoundManager::Preload(std::string_view name) {
    if (clipManager) clipManager->Load(name);
}

void SoundManager::UnloadUnused() {
    if (clipManager) clipManager->UnloadUnused();
}

bool SoundManager::BgmPlaying() const {
    for (const Channel& c : bgmChannels)
        if (c.Playing) return true;
    return false;
}

bool SoundManager::BgmLooping() const {
    if (bgmChannels.empty()) return false;
    const Channel& current = bgmChannels[static_cast<size_t>(1 - nextBgmChannelIndex)];
    return current.Playing && current.Looping();
}

std::string_view SoundManager::BgmName() const {
    if (bgmChannels.empty()) return {};
    return bgmChannels[static_cast<size_t>(1 - nextBgmChannelIndex)].ClipName();
}

bool SoundManager::IsClipLoading(std::string_view name) const {
    return clipManager && clipManager->IsLoading(name);
}

bool SoundManager::IsAnyClipLoading(const std::vector<std::string>& names) const {
    for (const std::string& name : names)
        if (IsClipLoading(name)) return true;
    return false;
}

}  // namespace Orvell
