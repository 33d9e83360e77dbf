#include "game/ui/SettingsScene012.h"

#include <algorithm>

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "game/combat/BulletManager.h"
#include "game/combat/DummyPlayer.h"
#include "game/combat/TestTarget.h"
#include "game/ui/CannonLevelsView.h"
#include "game/ui/DualPurchaseButton.h"
#include "game/ui/LevelController.h"
#include "game/ui/MoneyView.h"
#include "game/ui/ToggleButtons.h"
#include "kit/input/FullScreenInputHandler.h"
#include "kit/services/SystemService.h"

void SettingsScene012::Fields(engine::FieldVisitor& v) {
    MultiPhysicsScene::Fields(v);
    Visit(v, "camera", camera);
    Visit(v, "cannonsRoot", cannonsRoot);
    Visit(v, "bulletsRoot", bulletsRoot);
    Visit(v, "backgroundImage", backgroundImage);
    Visit(v, "acceptButton", acceptButton);
    Visit(v, "cannonInterval", cannonInterval);
    Visit(v, "moveDrag", moveDrag);
    Visit(v, "dragSpeed", dragSpeed);
    Visit(v, "moveReflection", moveReflection);
    Visit(v, "activeAdjust", activeAdjust);
    Visit(v, "movePid", movePid);
    Visit(v, "target", target);
    Visit(v, "dummyPlayerTemplate", dummyPlayerTemplate);
    Visit(v, "bulletManager", bulletManager);
    Visit(v, "backboardTransform", backboardTransform);
    Visit(v, "backboardRenderer", backboardRenderer);
    Visit(v, "unveilText", unveilText);
    Visit(v, "unlockText", unlockText);
    Visit(v, "upgradeText", upgradeText);
    Visit(v, "doubleCannonText", doubleCannonText);
    Visit(v, "upgradeContentText", upgradeContentText);
    Visit(v, "levelController", levelController);
    Visit(v, "money", money);
    Visit(v, "cannonLevelsView", cannonLevelsView);
    Visit(v, "doubleCannonButton", doubleCannonButton);
    Visit(v, "leftRightToggle", leftRightToggle);
}

void SettingsScene012::Awake() {
    // Loaded hidden: nothing shows until the first CoShow.
    node().SetActive(false);
}

void SettingsScene012::ManualStart(Orvell::FullScreenInputHandler* inputHandler,
                                   Orvell::SoundManager* soundManager,
                                   Orvell::HyperCasual::SystemService* systemService,
                                   const LevelTable* levelTable) {
    cannonSounds_ = SoundOnlyEffectPlayer(soundManager);
    systemService_ = systemService;
    inputHandler_ = inputHandler;
    levelTable_ = levelTable;
    if (leftRightToggle) leftRightToggle->ManualStart(equipIndex_);
    if (cannonLevelsView) cannonLevelsView->ManualStart();
    if (acceptButton) acceptButton->ManualStart();
    if (doubleCannonButton) doubleCannonButton->ManualStart();
    if (levelController) levelController->ManualStart();
    if (money) money->ManualStart();
    players_.clear();
    moveController_.emplace(movePid);
    if (TestTarget* t = target.Get()) {
        t->ManualStart();
        if (engine::Rigidbody* body = t->Body()) targetInitialPosition_ = body->node().Position();
    }
    if (bulletManager) bulletManager->ManualStart();
    Hide();
}

void SettingsScene012::Hide() {
    for (engine::Ref<DummyPlayer>& p : players_)
        if (DummyPlayer* d = p.Get()) engine::Destroy(&d->node());
    players_.clear();
    if (bulletManager) {
        bulletManager->KillAll();
        // The shooters just destroyed reserved them: the next opening's shooters reserve their own.
        bulletManager->GiveBack();
    }
    activePlayer_ = nullptr;
    activePlayerIndex_ = -1;
    node().SetActive(false);
}

void SettingsScene012::ManualUpdate(float deltaTime, bool rewardedReady) {
    if (acceptButton) acceptButton->ManualUpdate(deltaTime, rewardedReady);
    if (doubleCannonButton) doubleCannonButton->ManualUpdate(deltaTime, rewardedReady);
    if (money) money->ManualUpdate(deltaTime);
    for (engine::Ref<DummyPlayer>& p : players_)
        if (DummyPlayer* d = p.Get()) d->ManualUpdate(deltaTime);
    if (bulletManager) bulletManager->ManualUpdate(deltaTime);
    if (cannonLevelsView) cannonLevelsView->ManualUpdate(deltaTime, rewardedReady);
    if (leftRightToggle) leftRightToggle->ManualUpdate(deltaTime);
    // Comes after the toggle's own update, so a switch made there is followed in the same frame.
    UpdateEquipSlot();
}

// Brings the cannon of the newly chosen equip slot to the centre. The new index is stored before
// the search, so a slot whose cannon has no entry is looked up once and leaves the carousel where
// it is.
void SettingsScene012::UpdateEquipSlot() {
    if (!leftRightToggle || leftRightToggle->Index() == equipIndex_) return;
    equipIndex_ = leftRightToggle->Index();
    std::string slotName = GetSelectedCannonName(equipIndex_);
    int found = -1;
    for (int i = 0; i < EntryCount() && found < 0; ++i) {
        DummyPlayer* d = Entry(i);
        // A slot without a cannon has an empty name and matches the first empty entry; otherwise
        // the shooter's cannon name decides.
        if (slotName.empty() ? d == nullptr : (d && d->CannonName() == slotName)) found = i;
    }
    if (found < 0 || !cannonsRoot) return;
    moveVelocity_ = 0;
    // Entry i is centred when the root stands at -cannonInterval * i: with an interval of 0.15,
    // entry 2 needs x = -0.3. The root is put there directly and the velocity cleared, so the
    // carousel jumps instead of scrolling.
    moveGoal_ = -cannonInterval * static_cast<float>(found);
    engine::Vector3 p = cannonsRoot->LocalPosition();
    p.x = moveGoal_;
    cannonsRoot->SetLocalPosition(p);
}

void SettingsScene012::ManualFixedUpdate(float deltaTime) {
    // An advertisement on screen holds the whole showroom still.
    if (systemService_ && systemService_->AdPlaying()) return;
    if (pointerDown_ && inputHandler_) {
        engine::Vector2 pointer = inputHandler_->NormalizedScreenPosition();
        // Adds the pointer's horizontal travel since the last fixed step and keeps the goal
        // between the carousel's ends. With dragSpeed 1, moving from 0.5 to 0.4 lowers the goal by
        // 0.1. OnPointerDown seeds both prevPointer_ and the goal, so a new press causes no jump.
        moveGoal_ = std::clamp(moveGoal_ + (pointer.x - prevPointer_.x) * dragSpeed, moveMin_, moveMax_);
        prevPointer_ = pointer;
    }
    if (TestTarget* t = target.Get()) t->ManualFixedUpdate(deltaTime);
    if (bulletManager) bulletManager->ManualFixedUpdate(deltaTime);
    // Needs the goal from the drag above, so that pointer travel acts on the carousel within the
    // same step.
    StepCarousel(deltaTime);
    MultiPhysicsScene::ManualFixedUpdate(deltaTime);
}

float SettingsScene012::CarouselX() const {
    return cannonsRoot ? cannonsRoot->LocalPosition().x : 0.0f;
}

std::string SettingsScene012::GetSelectedCannonName(int equipIndex) const {
    // An index outside the list gives the same empty name as a slot left without a cannon, so
    // callers need no range check.
    if (equipIndex < 0 || equipIndex >= GetSelectedCannonNameCount()) return {};
    return selectedCannonNames_[static_cast<size_t>(equipIndex)];
}

bool SettingsScene012::Visible() const {
    // A hidden parent makes the scene count as not visible too, even if its own node is active.
    return GetNode() && node().ActiveInHierarchy();
}

void SettingsScene012::Save() {
    if (saveHandler_)
        saveHandler_();
    else if (systemService_ && saveData_)
        systemService_->SaveUserData(*saveData_);
}
