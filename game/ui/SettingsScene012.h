#pragma once
// The showroom between levels and behind the HUD's settings button: a carousel of cannons on
// dummy shooters that fire at a moving target in the scene's own physics world, with buttons to
// buy cannons, upgrades and the double cannon (money or a rewarded advertisement). Main steps it
// instead of the level while it is visible and reads the results after CoShow ends.
//
// The work is split by job: SettingsScene012.cpp (start, hide, stepping, results),
// SettingsScene012Show.cpp (a showing and its per-frame loop), SettingsScene012Carousel.cpp
// (drag, taps, the carousel's motion, choosing the centred entry), SettingsScene012Purchases.cpp
// (button checks, what a purchase changes, the greedy upgrade budget).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/loop/Routine.h"
#include "engine/physics/RaycastHit.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/AssetRef.h"
#include "engine/scene/Component.h"
#include "engine/scene/Template.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "game/combat/BulletManager.h"
#include "game/combat/DummyPlayer.h"
#include "game/combat/TestTarget.h"
#include "game/effects/MultiPhysicsScene.h"
#include "game/rules/SaveData.h"
#include "game/rules/SoundOnlyEffectPlayer.h"
#include "game/ui/CannonLevelsView.h"
#include "game/ui/DualPurchaseButton.h"
#include "game/ui/LevelController.h"
#include "game/ui/MoneyView.h"
#include "game/ui/ToggleButtons.h"
#include "kit/pid/PidController1.h"
#include "kit/pid/PidSettings.h"

namespace engine {
class Texture;
}
namespace Orvell {
class FullScreenInputHandler;
class SoundManager;
namespace HyperCasual {
class SystemService;
}
}  // namespace Orvell
class LevelTable;

// What one showing changes as it runs; a copy of the scene starts without it.
struct SettingsScene012State {
    double moneyDiff_ = 0;
    bool offerAccepted_ = false;
    int32_t selectedLevelIndex_ = 0;
    engine::Vector2 prevPointer_;
    bool pointerDown_ = false;
    bool dragging_ = false;
    bool dragFromButton_ = false;  // the press went to a button, the drag came up to us
    bool end_ = false;
    std::vector<engine::Ref<DummyPlayer>> players_;  // empty Ref: an empty entry
    engine::Ref<DummyPlayer> activePlayer_;
    int32_t activePlayerIndex_ = -1;
    engine::Ref<DummyPlayer> downPlayer_;
    float moveGoal_ = 0, moveMin_ = 0, moveMax_ = 0, moveVelocity_ = 0;
    std::optional<Orvell::PidController1> moveController_;
    bool moveControllerEnabled_ = false;
    SaveData* saveData_ = nullptr;
    Orvell::HyperCasual::SystemService* systemService_ = nullptr;
    Orvell::FullScreenInputHandler* inputHandler_ = nullptr;
    const LevelTable* levelTable_ = nullptr;
    SoundOnlyEffectPlayer cannonSounds_;  // the showroom cannons' shots are heard, their hits show nothing
    engine::Vector3 targetInitialPosition_;
    double upgradePriceTotal_ = 0;
    bool upgradeByRewarded_ = false;
    int32_t equipIndex_ = 0;
    std::vector<std::string> selectedCannonNames_;
    std::optional<SaveData::CannonLevels> upgradeTo_;
    int32_t levelMoveVersion_ = 0;
    std::function<void()> saveHandler_;  // writes the record; empty: straight to the system service
    std::string previousActiveName_;     // for the upgrade panel's change test
    bool lastPaidByRewarded_ = false;    // how the last clicked button was paid, and its price
    double lastPrice_ = 0;
};

class SettingsScene012 : public MultiPhysicsScene,
                         public engine::IPointerDownHandler,
                         public engine::IPointerUpHandler,
                         public engine::IBeginDragHandler,
                         public engine::IDragHandler,
                         public engine::IEndDragHandler,
                         private engine::RuntimeOnlyState<SettingsScene012State> {
    ENGINE_COMPONENT(SettingsScene012)

    enum class Mode : int32_t { Settings = 0, Unveil = 1, Unlock = 2, Upgrade = 3, DoubleCannon = 4 };

    // The captions the scene content shows per mode.
    static constexpr const char* kSceneName = "SettingsScene012";
    static constexpr const char* kDoubleCannonName = "Cannon2x";

    // --- set in the scene ---
    engine::Ref<engine::Camera> camera;
    engine::Ref<engine::Node> cannonsRoot;
    engine::Ref<engine::Node> bulletsRoot;
    engine::Ref<engine::RawImage> backgroundImage;
    engine::Ref<DualPurchaseButton> acceptButton;
    float cannonInterval = 0.15f;
    float moveDrag = 1;
    float dragSpeed = 1;
    float moveReflection = 0.1f;
    float activeAdjust = 1;
    Orvell::PidSettings movePid;
    engine::Ref<TestTarget> target;
    engine::AssetRef<engine::Template> dummyPlayerTemplate;
    engine::Ref<BulletManager> bulletManager;
    engine::Ref<engine::Node> backboardTransform;
    engine::Ref<engine::MeshRenderer> backboardRenderer;
    engine::Ref<engine::Text> unveilText;
    engine::Ref<engine::Text> unlockText;
    engine::Ref<engine::Text> upgradeText;
    engine::Ref<engine::Text> doubleCannonText;
    engine::Ref<engine::Text> upgradeContentText;
    engine::Ref<LevelController> levelController;
    engine::Ref<MoneyView> money;
    engine::Ref<CannonLevelsView> cannonLevelsView;
    engine::Ref<DualPurchaseButton> doubleCannonButton;
    engine::Ref<ToggleButtons> leftRightToggle;

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;

    void ManualStart(Orvell::FullScreenInputHandler* inputHandler, Orvell::SoundManager* soundManager,
                     Orvell::HyperCasual::SystemService* systemService, const LevelTable* levelTable);
    // One showing: what it is drawn over, the record it works on, and what it offers.
    struct ShowRequest {
        std::shared_ptr<engine::Texture> background{};
        SaveData* saveData = nullptr;
        Mode mode = Mode::Settings;
        std::string cannonName{};  // the offered cannon (Unveil, Unlock, Upgrade)
        int32_t levelMoveVersion = 0;
        std::optional<SaveData::CannonLevels> upgradeTo{};  // the offered levels (Upgrade)
        double upgradePriceTotal = 0;
        bool upgradeByRewarded = false;
    };
    // Shows the scene as asked and ends once it has closed (one showing at a time).
    engine::Routine CoShow(const ShowRequest& request);
    void ManualUpdate(float deltaTime, bool rewardedReady);
    void ManualFixedUpdate(float deltaTime) override;

    // --- results of the last showing ---
    double MoneyDiff() const { return moneyDiff_; }
    bool OfferAccepted() const { return offerAccepted_; }
    int32_t SelectedLevelIndex() const { return selectedLevelIndex_; }
    int GetSelectedCannonNameCount() const { return static_cast<int>(selectedCannonNames_.size()); }
    // Empty when the slot is beyond the list or was left without a cannon.
    std::string GetSelectedCannonName(int equipIndex) const;

    // Purchases save through this instead of writing the shown record themselves: the owner may know
    // of progress the record does not hold yet (a cleared level not yet counted).
    void SetSaveHandler(std::function<void()> handler) { saveHandler_ = std::move(handler); }

    Mode GetMode() const { return mode_; }
    bool Visible() const;

    // --- views for the bot, screenshots and tests ---
    float CarouselX() const;
    float MoveMin() const { return moveMin_; }
    float MoveMax() const { return moveMax_; }
    float MoveVelocity() const { return moveVelocity_; }
    int32_t ActivePlayerIndex() const { return activePlayerIndex_; }
    DummyPlayer* ActivePlayer() const { return activePlayer_.Get(); }
    int EntryCount() const { return static_cast<int>(players_.size()); }
    DummyPlayer* Entry(int i) const { return players_[static_cast<size_t>(i)].Get(); }
    int32_t EquipIndex() const { return equipIndex_; }
    bool Closing() const { return end_; }

    // Pointer events of the scene's full-screen surface.
    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;
    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData&) override {}
    void OnEndDrag(engine::PointerEventData& eventData) override;
    // Drags that start on a button.
    void OnBeginDragButton(engine::PointerEventData& eventData);
    void OnEndDragButton(engine::PointerEventData& eventData);

    // The upgrade a budget buys: single steps, cheapest first, until the next would exceed it.
    static SaveData::CannonLevels CalcUpgradableLevels(double& priceTotal,
                                                       const SaveData::CannonLevels& origCannonLevels,
                                                       const std::string& cannonName,
                                                       const LevelTable& levelTable, double moneyLimit);
    // The caption of an upgrade offer: one line per item that rises.
    static std::string UpgradeContentText(const SaveData::CannonLevels& from,
                                          const SaveData::CannonLevels& to);

private:
    // The showing CoShow was asked for, read when its routine starts.
    engine::Routine CoShowing();
    ShowRequest request_;

    Mode mode_ = Mode::Settings;

    void Hide();
    void ShowFirstStep(const std::shared_ptr<engine::Texture>& backgroundTexture,
                       const std::string& cannonName);
    void FitBackboard(const std::shared_ptr<engine::Texture>& backgroundTexture);
    void SpawnEntries(const std::vector<std::string>& names);
    void SetActivePlayer(int32_t index);
    void ShowAcceptFor(const std::string& name);
    bool UpgradePanelUnlocked() const;
    void ShowUpgradePanelFor(const std::string& name);
    void UpdateEquipSlot();
    void StepCarousel(float dt);
    int32_t NearestEntry(float x) const;
    DummyPlayer* ShooterUnder(const engine::PointerEventData& eventData);

    // Runs one button's purchase when it was clicked; sets OfferAccepted when it was taken.
    // payLate_ (set just before, taken by it): what the purchase gives, for a reward that arrives after
    // the emergency button closed the advertisement (the goods are then given when it comes).
    engine::Routine CoCheckButton(DualPurchaseButton* button);
    std::function<void()> payLate_;
    void PayLate(Mode mode, const std::string& cannonName,
                 const std::optional<SaveData::CannonLevels>& upgradeTo,
                 std::optional<SaveData::CannonLevels::Item> item);
    engine::Routine CoSettingsPurchases();
    void ApplyAccepted();
    void Save();
    std::string ActiveCannonName() const;
    static std::string ItemName(SaveData::CannonLevels::Item item);
};
