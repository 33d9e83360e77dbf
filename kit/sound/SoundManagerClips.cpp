/*
 * Caches clips by name and ranks them by latest request, so that eviction can begin with the
 * stalest. Load returns at once with a clip whose asset request may still be running; ManualUpdate
 * later moves the finished result into the clip or records the failure, then trims the cache
 * towards its size. The map shares ownership of each clip while the ranked list holds bare
 * pointers, so an entry must leave both together.
 */
#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "kit/sound/SoundManager.h"

namespace Orvell {

void SoundManager::Clip::Dispose() {
    AudioClip.reset();
    loadRequest.reset();
    // A channel may still hold this clip (after TryUnload); it must not wait for it as if loading.
    if (!Exception) Exception = "unloaded";
}

SoundManager::ClipManager::ClipManager(engine::Resources* resources, const std::string& assetRootPath,
                                       int32_t size)
    : cacheSize(size),
      rootPath(assetRootPath.empty() ? std::string() : assetRootPath + "/"),
      resources_(resources) {}

const std::shared_ptr<SoundManager::Clip>& SoundManager::ClipManager::Load(std::string_view name) {
    if (auto it = clips.find(name); it != clips.end()) {
        // Moves the node to the front without invalidating iterators, so the stored ListNode stays
        // correct.
        rankedClips.splice(rankedClips.begin(), rankedClips, it->second->ListNode);
        return it->second;
    }
    std::shared_ptr<LoadRequest> request;
    if (resources_) {
        request = resources_->LoadAsync<engine::AudioClip>(rootPath + std::string(name));
    } else {
        // With no resources, an already finished null request lets the next ManualUpdate fail the
        // clip through the normal path.
        request = std::make_shared<LoadRequest>();
        request->Finish(nullptr);
    }
    auto clip = std::make_shared<SoundManager::Clip>(std::move(request), std::string(name));
    rankedClips.push_front(clip.get());
    clip->ListNode = rankedClips.begin();
    return clips.emplace(std::string(name), std::move(clip)).first->second;
}

void SoundManager::ClipManager::ManualUpdate(float) {
    for (SoundManager::Clip* clip : rankedClips) {
        if (!clip->Loading() || !clip->loadRequest || !clip->loadRequest->IsDone()) continue;
        if (const std::shared_ptr<engine::AudioClip>& asset = clip->loadRequest->Result()) {
            clip->AudioClip = asset;
        } else {
            // The failed clip stays cached, so later Load calls return it without a new request
            // until it is unloaded.
            clip->Exception = "can't load asset name=" + clip->Name;
            engine::Log::Exception(*clip->Exception);
        }
    }
    // Least recently requested first; clips in use or still loading stay, even above the size.
    auto it = rankedClips.end();
    // With size 2 and A, B, C, D from newest to oldest, D in use and the rest idle, D is skipped,
    // C and B are unloaded, and A and D remain.
    while (it != rankedClips.begin() && Count() > cacheSize) {
        auto current = std::prev(it);
        SoundManager::Clip* clip = *current;
        if (clip->referenceCount <= 0 && !clip->Loading())
            Unload(clip);  // erases `current` only; `it` stays valid
        else
            it = current;
    }
}

void SoundManager::ClipManager::UnloadUnused() {
    for (auto it = rankedClips.begin(); it != rankedClips.end();) {
        // Steps past the node first, because Unload erases it from the list.
        SoundManager::Clip* clip = *it++;
        if (clip->referenceCount <= 0 && !clip->Loading()) Unload(clip);
    }
}

void SoundManager::ClipManager::TryUnload(std::string_view name) {
    auto it = clips.find(name);
    if (it == clips.end()) return;
    SoundManager::Clip* clip = it->second.get();
    clip->Release();
    if (clip->referenceCount <= 0 && !clip->Loading()) Unload(clip);
}

bool SoundManager::ClipManager::IsLoading(std::string_view name) const {
    auto it = clips.find(name);
    return it != clips.end() && it->second->Loading();
}

float SoundManager::ClipManager::GetClipLength(std::string_view name) const {
    auto it = clips.find(name);
    return it != clips.end() ? it->second->Length() : 0.0f;
}

void SoundManager::ClipManager::Unload(SoundManager::Clip* clip) {
    auto it = clips.find(clip->Name);
    if (it == clips.end()) return;
    // This share keeps the clip alive past both erases, since Dispose and the path below still
    // need it.
    std::shared_ptr<SoundManager::Clip> keep = std::move(it->second);  // channels may still hold it
    rankedClips.erase(clip->ListNode);
    clips.erase(it);
    keep->Dispose();
    // Let the loader's cache go too, so the samples are freed once no channel plays them.
    if (resources_) resources_->Unload<engine::AudioClip>(rootPath + keep->Name);
}

SoundManager::ClipManager::~ClipManager() {
    for (auto& [name, clip] : clips) clip->Dispose();
}

void SoundManager::ClipManager::Dispose() {
    for (auto& [name, clip] : clips) {
        if (resources_ && clip->AudioClip) resources_->Unload<engine::AudioClip>(rootPath + name);
        clip->Dispose();
    }
    clips.clear();
    rankedClips.clear();
}

}  // namespace Orvell
