#pragma once
// The services kit's hub: the kit's persistent record with the game's user-data slot, A/B groups,
// play and level timing with the level events, the interstitial/review decision between levels,
// rewarded ads for the game, forwarding of exception log entries to analytics, vibration, and the
// overlays' canvas. The game's main controller starts it with ManualStart; the engine calls
// Update every frame. Main thread only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/loop/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "engine/scene/Object.h"
#include "engine/storage/Json.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "kit/services/AbTestEntry.h"
#include "kit/services/AdService.h"
#include "kit/services/AdaptiveResolution.h"
#include "kit/services/Analytics.h"
#include "kit/services/HiddenCommand.h"
#include "kit/services/IAdService.h"
#include "kit/services/IAdaptiveResolution.h"
#include "kit/services/IOverlayServices.h"
#include "kit/services/IVibrator.h"
#include "kit/services/SystemServiceSaveData.h"
#include "kit/sound/SoundManager.h"

namespace Orvell {
class AdKeys;
}  // namespace Orvell

namespace Orvell::HyperCasual {

class AttributionWrapper;
class CloudAnalyticsWrapper;
class CpiTestKit;
class OverlayServices;
struct ServiceContext;

// What the hub builds and changes while it runs, and the collaborators it was given; a copy of the
// hub starts without them (with the stand-ins).
struct SystemServiceRunningState {
    NoAdService noAdService_;
    NoOverlayServices noOverlays_;
    FixedResolution fixedResolution_;  // until ManualStart chooses
    std::unique_ptr<AdaptiveResolution> ownResolution_;
    std::unique_ptr<OverlayServices> ownOverlays_;
    IAdService* explicitAdService_ = nullptr;
    IOverlayServices* explicitOverlays_ = nullptr;
    IAdaptiveResolution* explicitResolution_ = nullptr;
    IAdService* adService_ = &noAdService_;
    IOverlayServices* overlays_ = &noOverlays_;
    IAdaptiveResolution* resolution_ = &fixedResolution_;
    bool applicationPaused_ = false;

    bool started_ = false;
    bool lastInterstitialShown_ = false;
    int buildVersion_ = 0;
    std::function<void()> onPrevLevelButton_;
    std::function<void()> onNextLevelButton_;
    std::function<void()> onInspectorCommand_;
    SystemServiceSaveData saveData_;
    std::unique_ptr<Analytics> analytics_;
    std::unique_ptr<CloudAnalyticsWrapper> cloudAnalytics_;
    std::unique_ptr<Orvell::AdKeys> adKeys_;
    engine::Ref<AttributionWrapper> attributionWrapper_;
    bool attributionSent_ = false;
    float levelTime_ = 0;
    int levelFrames_ = 0;
    int physicalWidth_ = 0;
    int physicalHeight_ = 0;
    float physicalDpi_ = 0;
    float interstitialTimer_ = 0;
    float shadowDistanceOverride_ = 0;
    bool canvasEnabled_ = false;
    std::thread::id mainThread_;
};

class SystemService : public engine::Behaviour,
                      public IVibrator,
                      private engine::RuntimeOnlyState<SystemServiceRunningState> {
    ENGINE_COMPONENT(SystemService)
public:
    using SaveData = SystemServiceSaveData;
    using ResolutionSettings = SystemServiceResolutionSettings;
    using AbTestEntry = Orvell::HyperCasual::AbTestEntry;

    static constexpr const char* playerPrefsSaveDataKey = "Orvell.HyperCasual.SystemService.SaveData";
    // Where an unreadable record is kept before a fresh one replaces it.
    // (followed by "-<UTC time>", so a later copy never overwrites an earlier one).
    static constexpr const char* kUnreadableSaveDataKey =
        "Orvell.HyperCasual.SystemService.SaveData.unreadable";
    static constexpr const char* kUserDataKey = "Orvell.HyperCasual.SystemService.SaveData.userData";

    SystemService();
    // A copy keeps the scene settings, references and the context; the running state starts afresh.
    SystemService(const SystemService& o);
    ~SystemService() override;

    void Fields(engine::FieldVisitor& v) override;

    // --- collaborators, set before ManualStart (not owned) ---
    // Without an explicit choice the service uses the scene's AdService (or none), its own overlays
    // and its own adaptive resolution; null goes back to that choice.
    void SetContext(const ServiceContext* context) { context_ = context; }
    const ServiceContext* Context() const { return context_; }
    void SetAdService(IAdService* service) {
        explicitAdService_ = service;
        ChooseCollaborators();
    }
    void SetOverlays(IOverlayServices* overlays) {
        explicitOverlays_ = overlays;
        ChooseCollaborators();
    }
    void SetResolution(IAdaptiveResolution* resolution) {
        explicitResolution_ = resolution;
        ChooseCollaborators();
    }
    IAdService& GetAdService() const { return *adService_; }
    // The service's own overlays (null when a test chose others, or before ManualStart).
    OverlayServices* GetOverlayServices() const { return ownOverlays_.get(); }
    AdaptiveResolution& GetAdaptiveResolution();

    // The application went to the background (or was minimised) or came back: the record is saved
    // and play, level and interstitial time stop counting until it comes back.
    void OnApplicationPause(bool paused);
    bool ApplicationPaused() const { return applicationPaused_; }

    // --- start ---
    void ManualStart(CpiTestKit* cpiTestKit, std::span<const AbTestEntry* const> abTestEntries,
                     std::function<void()> onTestGroupAssign = {});
    void InitNoConnectionWindow(int torrelanceSeconds);
    void SetShadowDistanceOverride(float value);
    void ClearShadowDistanceOverride();

    // --- level events (sendEvent false keeps the analytics event back) ---
    void OnLevelStart(bool sendEvent = true);
    void OnLevelEnd(bool sendEvent = true);
    void OnPastLevelEnd(bool sendEvent = true);
    void OnLevelFail(bool sendEvent = true);
    void OnPastLevelFail(bool sendEvent = true);

    // --- advertising between levels ---
    // Afterwards LastInterstitialShown() tells whether an interstitial was shown.
    engine::Routine CoTryShowInterstitial(float interval);
    // Afterwards LastRewardedReceived() tells whether the reward was earned.
    engine::Routine CoShowRewarded();
    // See IAdService::PayLateReward.
    void PayLateReward(std::function<void()> pay) { adService_->PayLateReward(std::move(pay)); }
    void LoadRewarded() { adService_->LoadRewarded(); }
    void HideBanner() { adService_->HideBanner(); }
    void ShowMediationDebugger() { adService_->ShowMediationDebugger(); }

    // --- the game's user data ---
    bool HasUserData() const { return !saveData_.userData.empty(); }
    // A default T when the slot is empty or unreadable (logged). One bad field costs only that field
    // (logged as a warning). Either way the stored text is first kept aside under a key of its own, so
    // the save that follows cannot lose it.
    template <class T>
    T LoadUserData() const {
        T data{};
        if (!HasUserData()) return data;
        std::string problems;
        engine::ReadOutcome outcome = engine::FromJsonLenient(saveData_.userData, data, &problems);
        if (outcome == engine::ReadOutcome::Ok) return data;
        KeepUserDataAside(outcome == engine::ReadOutcome::Unreadable, problems);
        return outcome == engine::ReadOutcome::Unreadable ? T{} : data;
    }
    // Stores the record as JSON in the slot and saves; false (logged) when the save failed.
    template <class T>
    bool SaveUserData(const T& data) {
        saveData_.userData = engine::ToJson(data);
        if (Save()) return true;
        engine::Log::Exception("SystemService.SaveUserData: the record could not be saved");
        return false;
    }

    // --- vibration ---
    bool HasVibrator() const override { return overlays_->DeviceHasVibrator(); }
    bool VibrationEnabled() const override { return saveData_.vibrationEnabled; }
    void SetEnableVibration(bool enabled) override;
    void VibrateWeak() override;
    void VibrateStrong() override;

    // --- debug and analytics ---
    void SetEnableFpsView(bool enabled);
    void SetEnableLevelMoveDebug(bool enabled);
    void OnPurchase(const PurchasedItem& item);

    // --- A/B lookups ---
    // The stored string of a slot; none when the list is missing or shorter.
    std::optional<std::string> GetTestGroupRawValue(int index) const;
    bool HasTestGroupValue(const AbTestEntry& entry) const;
    std::string GetTestGroupStringValue(int index, std::string_view prefix,
                                        std::string_view defaultValue) const;
    // The entry-only forms fall back to the entry's first value (nothing for a null entry).
    std::string GetTestGroupStringValue(const AbTestEntry* entry) const;
    std::string GetTestGroupStringValue(const AbTestEntry* entry, std::string_view defaultValue) const;
    bool GetTestGroupBoolValue(int index, std::string_view prefix, bool defaultValue) const;
    bool GetTestGroupBoolValue(const AbTestEntry* entry) const;
    bool GetTestGroupBoolValue(const AbTestEntry* entry, bool defaultValue) const;
    int GetTestGroupIntValue(int index, std::string_view prefix, int defaultValue) const;
    int GetTestGroupIntValue(const AbTestEntry* entry) const;
    int GetTestGroupIntValue(const AbTestEntry* entry, int defaultValue) const;
    float GetTestGroupFloatValue(int index, std::string_view prefix, float defaultValue) const;
    float GetTestGroupFloatValue(const AbTestEntry* entry) const;
    float GetTestGroupFloatValue(const AbTestEntry* entry, float defaultValue) const;

    // --- properties ---
    bool LastInterstitialShown() const { return lastInterstitialShown_; }
    int BuildVersion() const { return buildVersion_; }
    void SetOnPrevLevelButton(std::function<void()> action) { onPrevLevelButton_ = std::move(action); }
    void SetOnNextLevelButton(std::function<void()> action) { onNextLevelButton_ = std::move(action); }
    // What the debug menu's inspector command does (the app's inspector toggles); empty clears it.
    void SetOnInspectorCommand(std::function<void()> action) { onInspectorCommand_ = std::move(action); }
    // Runs it; false when nothing is registered.
    bool RunInspectorCommand() {
        if (!onInspectorCommand_) return false;
        onInspectorCommand_();
        return true;
    }
    bool LastRewardedReceived() const { return adService_->LastRewardedReceived(); }
    bool RewardedReady() const { return adService_->RewardedReady(); }
    bool InterstitialReady() const { return adService_->InterstitialReady(); }
    bool AdPlaying() const { return adService_->Playing(); }
    Orvell::SoundManager* SoundManager() const { return soundManager.Get(); }
    IVibrator& Vibrator() { return *this; }
    bool HasHighPerformance() const { return saveData_.renderDpi >= physicalDpi_; }
    float ScreenDpi() const { return saveData_.renderDpi; }

    // --- read-only views, for the overlays, the resolution and tests ---
    bool Started() const { return started_; }
    const SaveData& GetSaveData() const { return saveData_; }
    Analytics* GetAnalytics() const { return analytics_.get(); }
    CloudAnalyticsWrapper* GetCloudAnalytics() const { return cloudAnalytics_.get(); }
    float LevelTime() const { return levelTime_; }
    int LevelFrames() const { return levelFrames_; }
    float InterstitialTimer() const { return interstitialTimer_; }
    float ShadowDistanceOverride() const { return shadowDistanceOverride_; }
    bool OverlayCanvasEnabled() const { return canvasEnabled_; }
    int PhysicalWidth() const { return physicalWidth_; }
    int PhysicalHeight() const { return physicalHeight_; }
    float PhysicalDpi() const { return physicalDpi_; }

    void Update() override;
    void OnDestroy() override;

    // --- scene settings ---
    int32_t reviewRequestTimeInSeconds = 1200;
    ResolutionSettings resolutionSettings;
    engine::Ref<engine::Node> canvasTransform;   // overlays are created under it
    engine::Ref<engine::Node> levelButtonsRoot;  // the debug level buttons
    engine::Ref<Orvell::SoundManager> soundManager;
    engine::Ref<Orvell::HiddenCommand> hiddenCommand;
    std::string debugMenuTemplate = "Orvell/Prefabs/DebugMenu";
    engine::Ref<AdService> adService;
    engine::Ref<engine::Canvas> canvas;  // the overlay canvas, enabled only while needed
    engine::Ref<engine::Button> prevLevelButton;
    engine::Ref<engine::Button> nextLevelButton;

private:
    friend class AdaptiveResolution;
    void ChooseCollaborators();

    engine::Routine CoStart();
    engine::Routine CoShowGdprDialog();
    bool Save();
    void ShowDebugMenu();
    void OnLogReceived(const std::string& logString, const std::string& stackTrace, engine::LogType type);
    void OnException(const std::string& logString, const std::string& stackTrace);
    int64_t GetInstallTimestamp() const;
    int64_t GetDirectoryCreateTimestamp(const std::filesystem::path& path) const;
    void LoadSaveData();
    void KeepUserDataAside(bool unreadable, const std::string& problems) const;

    void InitializeAbTests(std::span<const AbTestEntry* const> entries);
    void InitializeAbTest(const AbTestEntry* entry);
    bool TryGetTestGroupStringValue(std::string& value, int index, std::string_view prefix) const;
    static bool ToBool(std::string_view value, bool defaultValue);
    static int ToInt(std::string_view value, int defaultValue);
    static float ToFloat(std::string_view value, float defaultValue);

    std::vector<Analytics::Param> LevelParameters() const;
    std::string LevelLogLine(const char* label) const;
    double AvgFrameTimeMs() const;
    void SendAttributionEvent();

    const ServiceContext* context_ = nullptr;
};

}  // namespace Orvell::HyperCasual
