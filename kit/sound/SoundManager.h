#pragma once
// The kit's audio player: two BGM channels for cross-fades and reserved tracks, a fixed set of SE
// channels that steal the quietest sound when all are busy, volumes in decibels, and a clip cache
// that loads clips asynchronously by name and evicts the least recently requested ones.
//
// Channels are child nodes ("BgmChannel0", "BgmChannel1", "SeChannel0"...) with an AudioSource each,
// so the manager's node must be in a scene that has an engine::AudioSystem for anything to be heard.
// Clips are loaded through engine::Resources from assetRootPath + "/" + name (just name when the
// root is empty): the one given with SetResources, else Resources::Current() at ManualStart.
//
// Time for end estimates is the sum of the ManualUpdate steps (the unscaled frame time), not the wall
// clock, so that a headless run chooses the same channels every time.
#include <cmath>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/AsyncOperation.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"

namespace engine {
class Resources;
}

namespace Orvell {

class SoundManager final : public engine::Behaviour {
    ENGINE_COMPONENT(SoundManager)

    // PlaySe's answer when nothing was started.
    static constexpr int32_t NoChannel = -2147483647;
    // As the overlap duration: the new BGM waits until the current one has ended.
    static constexpr float OverlapDurationUntilEnd = -INFINITY;

    static float FromDecibel(float decibel);
    static float ToDecibel(float linear);

    SoundManager() = default;
    // A copy has the settings only; it starts on its own (defined where ClipManager is complete).
    SoundManager(const SoundManager& o);
    ~SoundManager() override;

    void Fields(engine::FieldVisitor& v) override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Where clips come from; takes effect at ManualStart. Not owned.
    void SetResources(engine::Resources* resources) { resources_ = resources; }

    void ManualStart();
    void ManualUpdate(float deltaTime);
    void Dispose();

    int32_t PlaySe(std::string_view name, float volume = 0, bool loop = false, bool stopSame = true,
                   float pitch = 1, float delay = 0);
    void PlayBgm(std::string_view name, float volume = 0, bool loop = true, float fadeOutDuration = 0.5f,
                 float fadeInDuration = 0, float overlapDuration = 0, bool ignoreSame = true);
    void ReserveBgm(std::string_view name, float volume = 0, bool loop = true, float fadeInDuration = 0,
                    bool ignoreSame = true);
    void StopBgm(float fadeDuration = 0.5f);

    void SetSePitch(int32_t channelIndex, float pitch);
    void SetSeVolume(int32_t channelIndex, float volume);
    void StopSe(int32_t channelIndex, float fadeDuration = 0);
    void StopSe(std::string_view name, float fadeDuration = 0);
    void StopAllLoopSe();
    void StopAllSe();
    void StopAll(bool immediately = false);

    void Preload(const std::vector<std::string>& names);
    void Preload(std::string_view name);
    void UnloadUnused();

    bool BgmPlaying() const;
    bool BgmLooping() const;
    // Empty when the current BGM channel holds no clip.
    std::string_view BgmName() const;
    bool IsClipLoading(std::string_view name) const;
    bool IsAnyClipLoading(const std::vector<std::string>& names) const;
    float MasterVolume() const { return masterVolume; }
    void SetMasterVolume(float decibel) { masterVolume = decibel; }

    // Scene settings.
    int32_t seChannelCount = 4;
    float masterVolume = 0;
    float bgmVolume = 0;
    float seVolume = 0;
    std::string assetRootPath;
    float silenceDb = -80;
    int32_t clipCacheSize = 32;
    bool autoStart = true;
    bool autoUpdate = true;

private:
    friend struct SoundManagerTestAccess;

    using LoadRequest = engine::AsyncResult<std::shared_ptr<engine::AudioClip>>;

    // One cached clip; channels holding it count as references.
    class Clip {
    public:
        Clip(std::shared_ptr<LoadRequest> request, std::string name)
            : loadRequest(std::move(request)), Name(std::move(name)) {}

        bool Loading() const { return !AudioClip && !Exception; }
        float Length() const { return AudioClip ? AudioClip->Length() : 0.0f; }
        bool Referenced() const { return referenceCount > 0; }
        void Refer() { ++referenceCount; }
        void Release() { --referenceCount; }
        void Dispose();

        int32_t referenceCount = 0;
        std::shared_ptr<LoadRequest> loadRequest;
        std::string Name;
        std::optional<std::string> Exception;
        std::list<Clip*>::iterator ListNode;
        std::shared_ptr<const engine::AudioClip> AudioClip;
    };

    // The cache: by name, and ranked with the most recently requested first.
    class ClipManager {
    public:
        ClipManager(engine::Resources* resources, const std::string& assetRootPath, int32_t cacheSize);
        // Lets the clips go without touching the Resources, which may already be gone.
        ~ClipManager();
        ClipManager(const ClipManager&) = delete;
        ClipManager& operator=(const ClipManager&) = delete;

        const std::shared_ptr<SoundManager::Clip>& Load(std::string_view name);
        void ManualUpdate(float deltaTime);
        void UnloadUnused();
        void TryUnload(std::string_view name);
        bool IsLoading(std::string_view name) const;
        float GetClipLength(std::string_view name) const;
        int32_t Count() const { return static_cast<int32_t>(clips.size()); }
        // Also makes the Resources forget every asset this cache loaded.
        void Dispose();

        std::map<std::string, std::shared_ptr<SoundManager::Clip>, std::less<>> clips;
        std::list<SoundManager::Clip*> rankedClips;
        int32_t cacheSize;
        std::string rootPath;

    private:
        void Unload(SoundManager::Clip* clip);
        engine::Resources* resources_;
    };

    // One audio source with its request, fade and play state.
    class Channel {
    public:
        Channel(engine::Node& parent, std::string name);

        bool Busy() const { return playRequested || Playing; }
        std::string_view ClipName() const { return Clip ? std::string_view(Clip->Name) : std::string_view(); }
        bool Looping() const;

        void RequestPlay(const std::shared_ptr<SoundManager::Clip>& clip, float baseVolume,
                         float volumeModifier, bool loop, float pitch, float delay, float fadeDuration,
                         bool startWithPaused, float silence, double now);
        void ManualUpdate(float deltaTime, float volumeModifier, float silence);
        void Stop(float fadeDuration, float silence);
        void StopImmediately();
        void EndPause() { paused = false; }
        void SetPitch(float pitch);
        void SetVolume(float volume) { fadedVolume = volume; }
        void Dispose();

        bool Playing = false;
        std::shared_ptr<SoundManager::Clip> Clip;
        float BaseVolume = 0;
        float Volume = 0;
        double EstimatedEndTime = 0;
        engine::Ref<engine::AudioSource> source;
        bool playRequested = false;
        bool actuallyStarted = false;
        float delay = 0;
        float fadeSpeed = 0;
        float fadedVolume = 0;
        bool paused = false;

    private:
        bool TryPlay(float deltaTime);
        void UpdateVolume(float volumeModifier);
    };

    void PlayBgmInternal(std::string_view clipName, float volume, bool loop, float fadeOutDuration,
                         float fadeInDuration, float overlapDuration, bool ignoreSame);
    // Above the silence threshold. A NaN level is not: it would hold a channel no steal can score.
    bool Audible(float total) const { return total > silenceDb; }
    bool ValidSeIndex(int32_t i) const { return i >= 0 && static_cast<size_t>(i) < run_->seChannels.size(); }

    // Runtime state: a copy of the component starts without it.
    struct Running {
        std::vector<Channel> seChannels;
        std::vector<Channel> bgmChannels;
        int32_t nextBgmChannelIndex = 0;
        std::unique_ptr<ClipManager> clipManager;
        bool bgmReserved = false;
        double now_ = 0;  // seconds of ManualUpdate so far
        bool started_ = false;
    };
    engine::RuntimeOnly<Running> run_;

    engine::Resources* resources_ = nullptr;  // a copy keeps it
};

}  // namespace Orvell
