/*
 * Keeps a small save record of play time and levels ended, and reports level starts and ends
 * through an analytics front end built over the attribution wrapper. EnsureStarted() loads the
 * record and builds the services once; Start(), the level calls and ReleaseInnerServices() go
 * through it, so whichever comes first does the work. The context must be set before that, since
 * the store and the application version come from it. After release the level calls only update
 * and save the record.
 */
#include "kit/services/CpiTestKit.h"

#include <algorithm>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/Node.h"
#include "engine/storage/Json.h"
#include "engine/storage/KeyValueStore.h"
#include "kit/services/AttributionWrapper.h"
#include "kit/services/ServiceContext.h"

namespace Orvell::HyperCasual {

CpiTestKit::CpiTestKit() = default;
CpiTestKit::CpiTestKit(const CpiTestKit&) = default;
CpiTestKit::~CpiTestKit() = default;

void CpiTestKit::Fields(engine::FieldVisitor& v) {
    Behaviour::Fields(v);
    Visit(v, "attributionWrapper", attributionWrapper);
}

void CpiTestKit::SetContext(const ServiceContext* context) {
    context_ = context;
    if (AttributionWrapper* w = attributionWrapper.Get()) w->SetContext(context);
}

void CpiTestKit::Start() {
    EnsureStarted();
}

void CpiTestKit::EnsureStarted() {
    if (state_ != State::NotStarted) return;
    engine::KeyValueStore* store = context_ ? context_->store : nullptr;
    std::string text = store ? store->GetString(playerPrefsSaveDataKey) : std::string();
    if (!text.empty()) {
        engine::Log::Info("CpiTestKit: " + text);
        SaveData loaded;
        std::string problems;
        engine::ReadOutcome outcome = engine::FromJsonLenient(text, loaded, &problems);
        // A partly read record is used as it came out; only an unreadable one is dropped and
        // starts over at zero.
        if (outcome != engine::ReadOutcome::Unreadable) saveData_ = loaded;
        if (outcome != engine::ReadOutcome::Ok) {
            // Kept under a key of its own before the next save replaces it.
            const bool unreadable = outcome == engine::ReadOutcome::Unreadable;
            std::string aside =
                store->KeepAside(playerPrefsSaveDataKey, unreadable ? "unreadable" : "partial", text);
            std::string kept =
                aside.empty() ? std::string("could not keep it aside") : "kept it under \"" + aside + "\"";
            if (unreadable)
                engine::Log::Exception("CpiTestKit: unreadable save data: " + problems + "; " + kept);
            else
                engine::Log::Warning("CpiTestKit: save data read in part (" + problems + "); " + kept);
        }
    }
    bool firstOpen = false;
    // Reached on a first run, but also after unreadable data or without a store, and each of these
    // counts as a first open for the analytics.
    if (!saveData_) {
        saveData_ = SaveData{};
        Save();
        firstOpen = true;
    }
    state_ = State::Ready;
    AttributionWrapper* wrapper = attributionWrapper.Get();
    if (wrapper && context_) wrapper->SetContext(context_);
    analytics_ =
        std::make_unique<Analytics>(wrapper, context_ ? context_->applicationVersion : std::string());
    analytics_->Initialize(firstOpen);
    if (wrapper) wrapper->ManualStart();
}

void CpiTestKit::Update() {
    // A frame adds at most the maximum delta: with a maximum of 0.1 s, a 5 s stall counts as 0.1
    // s. The sum reaches the store only at the next Save().
    if (saveData_)
        saveData_->totalPlayTime +=
            std::min(engine::Time::unscaledDeltaTime(), engine::Time::maximumDeltaTime());
    if (AttributionWrapper* w = attributionWrapper.Get()) w->ManualUpdate();
    if (analytics_) analytics_->ManualUpdate();
}

void CpiTestKit::OnApplicationPause(bool) {
    Save();
}

void CpiTestKit::OnLevelStart() {
    EnsureStarted();
    if (AttributionWrapper* w = attributionWrapper.Get()) w->OnLevelStart();
    if (analytics_)
        analytics_->AddEvent(Analytics::EventType::LevelStart,
                             {Analytics::Param("level_index", saveData_->levelIndex),
                              Analytics::Param("total_play_time", saveData_->totalPlayTime)});
    Save();
}

void CpiTestKit::OnLevelEnd(bool justLooped) {
    EnsureStarted();
    if (AttributionWrapper* w = attributionWrapper.Get()) w->OnLevelEnd(justLooped);
    if (analytics_)
        analytics_->AddEvent(Analytics::EventType::LevelEnd,
                             {Analytics::Param("level_index", saveData_->levelIndex),
                              Analytics::Param("total_play_time", saveData_->totalPlayTime)});
    // The event above carries the index before this step: the first level reports 0 at start and
    // end, the next one 1. At the int32 maximum the count stays put, as adding one would overflow.
    if (saveData_->levelIndex < std::numeric_limits<int32_t>::max()) saveData_->levelIndex += 1;
    Save();
}

void CpiTestKit::ReleaseInnerServices(std::unique_ptr<Analytics>& analytics, AttributionWrapper*& wrapper) {
    // Starting here gives the new owner a built front end even when it asks before this kit's
    // Start() has run. A second call hands out a null analytics pointer.
    EnsureStarted();
    analytics = std::move(analytics_);
    wrapper = attributionWrapper.Get();
    attributionWrapper.Reset();
    state_ = State::Released;
}

void CpiTestKit::Save() {
    if (!saveData_) return;
    engine::KeyValueStore* store = context_ ? context_->store : nullptr;
    if (!store) return;
    store->SetString(playerPrefsSaveDataKey, engine::ToJson(*saveData_));
    store->Save();
}

}  // namespace Orvell::HyperCasual
