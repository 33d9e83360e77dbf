#include "kit/services/SystemService.h"

#include <algorithm>

#include "engine/core/Format.h"
#include "engine/core/Time.h"
#include "engine/loop/RoutineRunner.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Node.h"
#include "engine/storage/KeyValueStore.h"
#include "kit/services/AdKeys.h"
#include "kit/services/AdService.h"
#include "kit/services/AttributionWrapper.h"
#include "kit/services/CloudAnalyticsWrapper.h"
#include "kit/services/CpiTestKit.h"
#include "kit/services/FileTimes.h"
#include "kit/services/OverlayServices.h"
#include "kit/services/ServiceContext.h"

namespace Orvell::HyperCasual {

using engine::Log;

// Defined here and not in the header because the running state owns objects through unique_ptr
// whose types the header only declares; creating and destroying them needs the full types included
// above.
SystemService::SystemService() = default;

SystemService::SystemService(const SystemService&) = default;

SystemService::~SystemService() = default;

// Covers the scene settings only; context_ and the running state are left out, as they are set up
// again in each run.
void SystemService::Fields(engine::FieldVisitor& v) {
    Behaviour::Fields(v);
    Visit(v, "reviewRequestTimeInSeconds", reviewRequestTimeInSeconds);
    Visit(v, "resolutionSettings", resolutionSettings);
    Visit(v, "canvasTransform", canvasTransform);
    Visit(v, "levelButtonsRoot", levelButtonsRoot);
    Visit(v, "soundManager", soundManager);
    Visit(v, "hiddenCommand", hiddenCommand);
    Visit(v, "debugMenuTemplate", debugMenuTemplate);
    Visit(v, "adService", adService);
    Visit(v, "canvas", canvas);
    Visit(v, "prevLevelButton", prevLevelButton);
    Visit(v, "nextLevelButton", nextLevelButton);
}

void SystemService::ChooseCollaborators() {
    if (explicitAdService_) {
        adService_ = explicitAdService_;
    } else if (AdService* scene = adService.Get()) {
        scene->SetSdk(context_ ? context_->adSdk : nullptr);
        adService_ = scene;
    } else {
        adService_ = &noAdService_;
    }
    if (explicitOverlays_) {
        overlays_ = explicitOverlays_;
    } else {
        // Built once and then kept, with the context known at that moment, so SetContext has to
        // come before the first call that gets here.
        if (!ownOverlays_) ownOverlays_ = std::make_unique<OverlayServices>(*this, context_);
        overlays_ = ownOverlays_.get();
    }
    resolution_ = explicitResolution_ ? explicitResolution_ : &GetAdaptiveResolution();
}

void SystemService::ManualStart(CpiTestKit* cpiTestKit, std::span<const AbTestEntry* const> abTestEntries,
                                std::function<void()> onTestGroupAssign) {
    mainThread_ = std::this_thread::get_id();
    // Chosen again here, since the context or the scene's references may have been set after a
    // setter last made the choice.
    ChooseCollaborators();

    AttributionWrapper* wrapper = nullptr;
    if (cpiTestKit) {
        cpiTestKit->ReleaseInnerServices(analytics_, wrapper);
    } else {
        Log::Error("SystemService.ManualStart: no CpiTestKit; analytics go without attribution");
    }
    // Analytics handed over by the test kit are kept. Otherwise they are built here, with a null
    // wrapper when there is no kit. This has to happen before LoadSaveData, which may already add
    // an event.
    if (!analytics_)
        analytics_ =
            std::make_unique<Analytics>(wrapper, context_ ? context_->applicationVersion : std::string());
    attributionWrapper_ = wrapper;

    // Without a context the defaults apply: 60 for the refresh rate and zero for width, height and
    // dpi.
    DisplayFacts display = context_ ? context_->display : DisplayFacts{};
    if (context_ && context_->setTargetFrameRate) context_->setTargetFrameRate(display.refreshRate);
    Log::Info("SystemService.ManualStart: refreshRate=" + std::to_string(display.refreshRate));

    physicalWidth_ = display.width;
    physicalHeight_ = display.height;
    physicalDpi_ = display.dpi;

    // The callback can outlive this component, so it checks the watch before it touches any
    // member. The log and button callbacks below do the same.
    overlays_->SetHiddenCommandMatch([this, alive = Watch()] {
        if (alive.Alive()) ShowDebugMenu();
    });

    LoadSaveData();

    float dpi =
        resolution_->UpdateResolution(saveData_.renderDpi, saveData_.msaa, saveData_.shadowCascadeEnabled);
    // The resolution may settle on another dpi than the stored one; saving only on a difference
    // spares a write on an ordinary start.
    if (dpi != saveData_.renderDpi) {
        saveData_.renderDpi = dpi;
        Save();
    }

    // Groups are drawn once per record and then stay. The game's callback runs after the draw has
    // been saved, so it can already look the values up.
    if (!saveData_.testGroupAssigned) {
        InitializeAbTests(abTestEntries);
        if (onTestGroupAssign) onTestGroupAssign();
    }

    // Other listeners keep getting every entry.
    engine::Log::Callback previous = Log::GetCallback();
    Log::SetCallback([this, alive = Watch(), previous](const engine::LogEntry& e) {
        if (previous) previous(e);
        if (alive.Alive()) OnLogReceived(e.message, e.stackTrace, e.type);
    });

    // The actions are read at the press, not now, so the game may set or replace them after
    // ManualStart.
    overlays_->HookLevelButtons(
        [this, alive = Watch()] {
            if (alive.Alive() && onPrevLevelButton_) onPrevLevelButton_();
        },
        [this, alive = Watch()] {
            if (alive.Alive() && onNextLevelButton_) onNextLevelButton_();
        });
    if (engine::Node* root = levelButtonsRoot.Get()) root->SetActive(false);

    // Set before the routine starts, so Update works while CoStart is still waiting, and also when
    // there is no runner at all.
    started_ = true;
    if (context_ && context_->routines)
        context_->routines->StartRoutine(CoStart(), Watch());
    else
        Log::Error(
            "SystemService.ManualStart: no routine runner; ads, cloud analytics and consent do not start");
}

// Ends with a usable record in every case. No text or an unreadable one gives a fresh record, and
// a partly read one is used with defaults in the bad fields. Needs analytics_, because a fresh
// record queues the first-open event.
void SystemService::LoadSaveData() {
    engine::KeyValueStore* store = context_ ? context_->store : nullptr;
    std::string text = store ? store->GetString(playerPrefsSaveDataKey) : std::string();
    Log::Info(text);

    bool loaded = false;
    if (!text.empty()) {
        SaveData record;
        std::string problems;
        engine::ReadOutcome outcome = engine::FromJsonLenient(text, record, &problems);
        // A partly read record passes both this test and the next one: it is taken into use and
        // its original text is also kept aside.
        if (outcome != engine::ReadOutcome::Unreadable) {
            record.Verify(resolutionSettings.defaultRenderDpi);
            saveData_ = std::move(record);
            loaded = true;
        }
        if (outcome != engine::ReadOutcome::Ok) {
            // The game's progress lives inside this text: keep it before the next save replaces it.
            const bool unreadable = outcome == engine::ReadOutcome::Unreadable;
            // The store cannot be null here, because the text could only come from it.
            std::string aside =
                store->KeepAside(playerPrefsSaveDataKey, unreadable ? "unreadable" : "partial", text);
            std::string kept =
                aside.empty() ? std::string("could not keep it aside") : "kept it under \"" + aside + "\"";
            if (unreadable)
                Log::Exception("SystemService: unreadable save data (" + problems + "); " + kept +
                               " and started a fresh record");
            else
                Log::Warning("SystemService: save data read in part (" + problems + "); " + kept +
                             "; the bad fields keep their defaults");
        }
    }
    if (!loaded) {
        saveData_ = SaveData(resolutionSettings.defaultRenderDpi, false);
        saveData_.firstOpenTime = UtcNowText();
        int64_t installTime = GetInstallTimestamp();
        analytics_->AddEvent("ov_first_open", {Analytics::Param("install_time", installTime)});
    }
}

// Called by LoadUserData before it returns. Without a store nothing can be kept; the log then says
// so, and the game still gets its data or a default.
void SystemService::KeepUserDataAside(bool unreadable, const std::string& problems) const {
    engine::KeyValueStore* store = context_ ? context_->store : nullptr;
    std::string aside =
        store ? store->KeepAside(kUserDataKey, unreadable ? "unreadable" : "partial", saveData_.userData)
              : std::string();
    std::string kept =
        aside.empty() ? std::string("could not keep it aside") : "kept it under \"" + aside + "\"";
    if (unreadable)
        Log::Exception("SystemService.LoadUserData: unreadable user data: " + problems + "; " + kept);
    else
        Log::Warning("SystemService.LoadUserData: user data read in part (" + problems + "); " + kept +
                     "; the bad fields keep their defaults");
}

// Writes the whole record, user data included, so any caller's save also stores pending changes
// such as the play time. False means there is no store or the store could not save.
bool SystemService::Save() {
    engine::KeyValueStore* store = context_ ? context_->store : nullptr;
    if (!store) return false;
    store->SetString(playerPrefsSaveDataKey, engine::ToJson(saveData_));
    return store->Save();
}

engine::Routine SystemService::CoStart() {
    // Held in a member because the ad service receives the keys by reference and works with them
    // across suspensions.
    adKeys_ = Orvell::AdKeys::Instantiate(context_ ? context_->adKeys : Orvell::AdKeys::Factory());
    co_await adService_->CoStart(*this, *analytics_, *adKeys_);

    if (AttributionWrapper* w = attributionWrapper_.Get()) w->OnMediationInitialized();

    if (engine::Resources* resources = context_ ? context_->resources : nullptr) {
        if (std::optional<std::string> text = resources->LoadText("Orvell/buildVersion"))
            buildVersion_ = ToInt(*text, 0);
    }

    // Has to wait for the ad service's start, which comes before the question whether the device
    // is in China.
    cloudAnalytics_ = std::make_unique<CloudAnalyticsWrapper>(adService_->IsInChina(),
                                                              context_ ? context_->cloudSdk : nullptr);
    analytics_->SetCloudAnalytics(cloudAnalytics_.get());

    std::vector<std::pair<std::string, std::string>> properties;
    properties.reserve(saveData_.testGroupValues.size());
    // The property name carries the slot number, and padded slots are sent as well: the values
    // "speed_fast" and "" become test_group_0 = "speed_fast" and test_group_1 = "".
    for (size_t i = 0; i < saveData_.testGroupValues.size(); ++i)
        properties.emplace_back("test_group_" + std::to_string(i), saveData_.testGroupValues[i]);
    analytics_->SetUserProperty(std::move(properties));

    if (adService_->NeedGdprDialog()) co_await CoShowGdprDialog();
}

engine::Routine SystemService::CoShowGdprDialog() {
    // When no dialog could be created the routine ends without setting consent.
    if (!overlays_->CreateGdprDialog(canvasTransform.Get())) co_return;
    co_await overlays_->CoShowGdprDialog();
    overlays_->DestroyGdprDialog();
    adService_->SetHasUserConsent(true);
    analytics_->AddEvent("ov_gdpr_accept");
    Log::Info(std::string("Accept Gdpr: ") + engine::Format::Bool(adService_->HasUserConsent()));
}

// Does nothing before ManualStart, which creates the analytics used below. Time counts only while
// no ad plays and the application is in front.
void SystemService::Update() {
    if (!started_) return;
    if (!adService_->Playing() && !applicationPaused_) {
        // Unscaled, so a slowed or stopped game clock does not hold back play time, and capped, so
        // a long stall adds little: with a maximum of 0.1 s, a 3 s hitch counts as 0.1 s.
        float dt = std::min(engine::Time::unscaledDeltaTime(), engine::Time::maximumDeltaTime());
        saveData_.totalPlayTime += dt;
        levelTime_ += dt;
        levelFrames_ += 1;
        // Time spent reading the consent dialog does not bring the next interstitial closer.
        if (!overlays_->GdprDialogExists()) interstitialTimer_ += dt;
    }
    adService_->ManualUpdate();
    analytics_->ManualUpdate();

    if (overlays_->HasNoConnectionWindow()) overlays_->UpdateNoConnectionWindow(engine::Time::deltaTime());

    engine::Node* buttons = levelButtonsRoot.Get();
    // Worked out anew each frame from what is visible, so an overlay that closes needs no call of
    // its own to switch the canvas off.
    canvasEnabled_ = adService_->AnyVisible() || overlays_->NoConnectionWindowVisible() ||
                     overlays_->GdprDialogExists() || overlays_->DebugMenuVisible() ||
                     (buttons && buttons->ActiveSelf());
    overlays_->SetCanvasEnabled(canvasEnabled_);

    // The attribution can arrive at any time after the start, so it is polled until it is there
    // and then sent once per run.
    if (!attributionSent_) {
        AttributionWrapper* w = attributionWrapper_.Get();
        if (w && w->Attribution()) SendAttributionEvent();
    }
}

void SystemService::SendAttributionEvent() {
    attributionSent_ = true;
    const AttributionWrapper::AttributionInfo& a = *attributionWrapper_->Attribution();
    using P = Analytics::Param;
    analytics_->AddEvent(
        "ov_attribution",
        {P("attr_ad_id", std::string_view(a.AdId)), P("attr_network", std::string_view(a.Network)),
         P("attr_ad_group", std::string_view(a.AdGroup)), P("attr_campaign", std::string_view(a.Campaign)),
         P("attr_creative", std::string_view(a.Creative)),
         P("attr_click_label", std::string_view(a.ClickLabel)),
         P("attr_tracker_name", std::string_view(a.TrackerName)),
         P("attr_tracker_token", std::string_view(a.TrackerToken)),
         P("attr_cost_type", std::string_view(a.CostType)), P("attr_cost_amount", a.CostAmount.value_or(0.0)),
         P("attr_cost_currency", std::string_view(a.CostCurrency)),
         P("attr_fb_install_referrer", std::string_view(a.FbInstallReferrer))});
    // The record's text was logged by the wrapper when it arrived; once is enough.
}

void SystemService::OnDestroy() {
    // Events still queued at exit are written out, not dropped: a backend still checking its
    // dependencies is given the time to finish.
    if (analytics_ && cloudAnalytics_) {
        if (cloudAnalytics_->Initializing() && context_ && context_->cloudSdk)
            context_->cloudSdk->WaitForDependencyCheck();
        analytics_->ManualUpdate();
    }
    started_ = false;
}

AdaptiveResolution& SystemService::GetAdaptiveResolution() {
    if (!ownResolution_) ownResolution_ = std::make_unique<AdaptiveResolution>(*this);
    return *ownResolution_;
}

void SystemService::OnApplicationPause(bool paused) {
    // Noted even before the start, so that a hub started while in the background does not count
    // time.
    applicationPaused_ = paused;
    if (!started_) return;
    Log::Info(std::string("SystemService.OnApplicationPause: ") + engine::Format::Bool(paused));
    // This save is what carries the play time gathered in Update to the store; coming back needs
    // none.
    if (paused) Save();
}

void SystemService::InitNoConnectionWindow(int torrelanceSeconds) {
    overlays_->InitNoConnectionWindow(canvasTransform.Get(), static_cast<float>(torrelanceSeconds));
}

// The value is stored before the resolution is told to update, so that it can read the new one.
// Zero means no override, which is how ClearShadowDistanceOverride works.
void SystemService::SetShadowDistanceOverride(float value) {
    shadowDistanceOverride_ = value;
    resolution_->UpdateShadowDistance();
}

void SystemService::ClearShadowDistanceOverride() {
    SetShadowDistanceOverride(0);
}

void SystemService::SetEnableVibration(bool on) {
    saveData_.vibrationEnabled = on;
    Save();
}

void SystemService::VibrateWeak() {
    if (saveData_.vibrationEnabled) overlays_->DeviceVibrateWeak();
}

void SystemService::VibrateStrong() {
    if (saveData_.vibrationEnabled) overlays_->DeviceVibrateStrong();
}

void SystemService::SetEnableFpsView(bool on) {
    overlays_->SetFpsViewEnabled(on, canvasTransform.Get(), *this);
}

// An active root also counts as a reason to keep the overlay canvas enabled, which the next Update
// picks up.
void SystemService::SetEnableLevelMoveDebug(bool on) {
    if (engine::Node* root = levelButtonsRoot.Get()) root->SetActive(on);
}

// Valid only after ManualStart, which creates the analytics.
void SystemService::OnPurchase(const PurchasedItem& item) {
    analytics_->AddPurchaseEvent(item);
}

void SystemService::ShowDebugMenu() {
    overlays_->ShowDebugMenu(canvasTransform.Get(), *this);
}

}  // namespace Orvell::HyperCasual
