// A showing: what the first frame sets up per mode, the per-frame loop until the scene closes, and
// what the accept button offers for the centred entry.
#include <cmath>

#include "engine/core/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/scene/Node.h"
#include "game/combat/DummyPlayer.h"
#include "game/combat/TestTarget.h"
#include "game/config/AbTests.h"
#include "game/rules/LevelTable.h"
#include "game/ui/CannonLevelsView.h"
#include "game/ui/DualPurchaseButton.h"
#include "game/ui/LevelController.h"
#include "game/ui/MoneyView.h"
#include "game/ui/SettingsScene012.h"
#include "game/ui/ToggleButtons.h"

namespace {

void SetActive(const engine::Ref<engine::Text>& text, bool on) {
    if (text) text->node().SetActive(on);
}

// "Lv  " with two blanks after every item but the first keeps the arrows in one column.
void AppendLine(std::string& out, const char* head, int32_t from, int32_t to) {
    // An item whose level does not rise gets no line, so the text lists just what changes. Levels
    // count from 0 and are shown from 1: going from 0 to 2 under "Speed Lv  " reads "Speed Lv  1 →
    // 3". Widening to 64 bits before adding 1 keeps the largest int32_t from overflowing.
    if (to <= from) return;
    out += head;
    out += std::to_string(static_cast<int64_t>(from) + 1);
    out += " \u2192 ";
    out += std::to_string(static_cast<int64_t>(to) + 1);
    out += "\n";
}

}  // namespace

std::string SettingsScene012::UpgradeContentText(const SaveData::CannonLevels& from,
                                                 const SaveData::CannonLevels& to) {
    std::string out;
    AppendLine(out, "Reload Lv ", from.Reload(), to.Reload());
    AppendLine(out, "Speed Lv  ", from.Speed(), to.Speed());
    AppendLine(out, "Guide Lv  ", from.Guide(), to.Guide());
    AppendLine(out, "Blast Lv  ", from.Explosion(), to.Explosion());
    return out;
}

engine::Routine SettingsScene012::CoShow(const ShowRequest& request) {
    // Kept in a member, read when the routine starts.
    request_ = request;
    return CoShowing();
}

engine::Routine SettingsScene012::CoShowing() {
    const ShowRequest& request = request_;
    if (!request.saveData || !levelTable_) {
        engine::Log::Exception("SettingsScene012.CoShow: shown before ManualStart or without a record");
        co_return;
    }
    saveData_ = request.saveData;
    mode_ = request.mode;
    upgradePriceTotal_ = request.upgradePriceTotal;
    upgradeByRewarded_ = request.upgradeByRewarded;
    upgradeTo_ = request.upgradeTo;
    levelMoveVersion_ = request.levelMoveVersion;
    ShowFirstStep(request.background, request.cannonName);

    for (;;) {
        if (end_) {
            if (mode_ == Mode::Settings && AbTests::LevelMoveEnabled(levelMoveVersion_) && levelController)
                selectedLevelIndex_ = levelController->LevelIndex();
            Hide();
            co_return;
        }
        if (mode_ == Mode::Settings) co_await CoSettingsPurchases();
        if (DualPurchaseButton* accept = acceptButton.Get(); accept && accept->Clicked())
            payLate_ = [this, watch = Watch(), mode = mode_, name = ActiveCannonName(), to = upgradeTo_] {
                if (watch.Alive()) PayLate(mode, name, to, std::nullopt);
            };
        co_await CoCheckButton(acceptButton.Get());
        if (offerAccepted_) ApplyAccepted();
        co_await engine::NextFrame();
    }
}

void SettingsScene012::ShowFirstStep(const std::shared_ptr<engine::Texture>& backgroundTexture,
                                     const std::string& cannonName) {
    SaveData& save = *saveData_;
    const LevelTable& table = *levelTable_;
    moneyDiff_ = 0;
    offerAccepted_ = false;
    selectedLevelIndex_ = save.temporaryLevelIndex;
    if (TestTarget* t = target.Get())
        if (engine::Rigidbody* body = t->Body()) body->SetPosition(targetInitialPosition_);

    selectedCannonNames_.clear();
    for (int i = 0; i < save.GetCannonEquipCount(); ++i)
        selectedCannonNames_.push_back(save.GetUsingCannonName(i));
    end_ = false;
    pointerDown_ = dragging_ = dragFromButton_ = false;
    downPlayer_ = nullptr;

    if (levelController) {
        if (mode_ == Mode::Settings && AbTests::LevelMoveEnabled(levelMoveVersion_))
            levelController->Show(save.temporaryLevelIndex, save.levelIndex);
        else
            levelController->Hide();
    }
    if (DualPurchaseButton* b = doubleCannonButton.Get()) {
        if (mode_ == Mode::Settings && !save.doubleCannonUnlocked &&
            table.DoubleCannonUnveiled(save.levelIndex, save.money)) {
            double price = table.GetDoubleCannonPrice();
            b->Show(-1, price <= table.CalcRewardedValue(save.levelIndex), price, save.money < price);
        } else {
            b->Hide();
        }
    }
    if (leftRightToggle)
        leftRightToggle->node().SetActive(mode_ == Mode::Settings && save.doubleCannonUnlocked);
    if (MoneyView* m = money.Get()) {
        m->node().SetActive(table.moneyEnabled);
        m->Set(save.money);
    }

    for (auto* caption : {&unveilText, &unlockText, &upgradeText, &doubleCannonText, &upgradeContentText})
        SetActive(*caption, false);
    if (acceptButton) acceptButton->Hide();
    activePlayerIndex_ = -1;

    std::vector<std::string> names;  // empty: an empty entry
    switch (mode_) {
        case Mode::Settings:
            if (save.doubleCannonUnlocked) names.emplace_back();
            for (const std::string& n : save.GetUnveiledCannonNames()) names.push_back(n);
            break;
        case Mode::Unveil:
        case Mode::Unlock:
            names.push_back(cannonName);
            SetActive(mode_ == Mode::Unveil ? unveilText : unlockText, true);
            activePlayerIndex_ = 0;
            break;
        case Mode::Upgrade: {
            names = {cannonName, cannonName};
            SetActive(upgradeText, true);
            activePlayerIndex_ = 1;
            SetActive(upgradeContentText, true);
            const SaveData::CannonLevels* from = save.GetCannonLevels(cannonName);
            if (upgradeContentText)
                upgradeContentText->text =
                    UpgradeContentText(from ? *from : SaveData::CannonLevels{},
                                       upgradeTo_ ? *upgradeTo_ : SaveData::CannonLevels{});
            break;
        }
        case Mode::DoubleCannon:
            names.push_back(kDoubleCannonName);
            SetActive(doubleCannonText, true);
            activePlayerIndex_ = 0;
            break;
    }

    FitBackboard(backgroundTexture);
    node().SetActive(true);
    moveMax_ = cannonInterval * 0.5f;
    moveMin_ = -cannonInterval * (static_cast<float>(names.size()) - 0.5f);
    SpawnEntries(names);

    moveVelocity_ = 0;
    moveGoal_ = -cannonInterval * static_cast<float>(activePlayerIndex_);
    if (cannonsRoot) {
        engine::Vector3 p = cannonsRoot->LocalPosition();
        p.x = moveGoal_;
        cannonsRoot->SetLocalPosition(p);
    }
    // A fresh showing: the accept button and the panel follow the centred entry from scratch.
    int32_t index = activePlayerIndex_;
    activePlayerIndex_ = -1;
    previousActiveName_ = "\x01";
    SetActivePlayer(index);

    previousActiveName_ = ActiveCannonName();
    if (cannonLevelsView) {
        if (mode_ == Mode::Settings && UpgradePanelUnlocked() && activePlayer_)
            cannonLevelsView->Show(save, table, ActiveCannonName());
        else
            cannonLevelsView->Hide();
    }
}

void SettingsScene012::FitBackboard(const std::shared_ptr<engine::Texture>& backgroundTexture) {
    if (engine::MeshRenderer* r = backboardRenderer.Get()) {
        // The scene's own copy: the material asset stays as loaded.
        if (r->materials.empty() || r->materials[0].use_count() > 1) {
            engine::Material* shared = r->sharedMaterial();
            r->SetSharedMaterial(
                std::make_shared<engine::Material>(shared ? *shared : engine::Material("unlit")));
        }
        if (engine::Material* m = r->sharedMaterial()) m->SetTexture("_MainTex", backgroundTexture);
    }
    engine::Node* board = backboardTransform.Get();
    engine::Camera* cam = camera.Get();
    if (!board || !cam) return;
    float z = board->LocalPosition().z;
    // Height of the camera's view at distance z, taking the board's local z as that distance; the
    // factor converts degrees to the radians std::tan expects. For z = 10 and a field of view of
    // 60 the height is about 11.55, and an aspect of 1.5 makes the width about 17.3.
    float h = 2.0f * z * std::tan(cam->fieldOfView / 2.0f * 0.017453292f);
    board->SetLocalScale({h * cam->aspect(), h, 1});
}

void SettingsScene012::SpawnEntries(const std::vector<std::string>& names) {
    const SaveData& save = *saveData_;
    std::string slotName = GetSelectedCannonName(equipIndex_);
    engine::Template* tmpl = dummyPlayerTemplate.Get();
    if (!tmpl && !names.empty())
        engine::Log::Error("SettingsScene012: dummyPlayerTemplate (" + dummyPlayerTemplate.path +
                           ") is missing: the carousel shows no cannons");
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        DummyPlayer* d = nullptr;
        if (!name.empty() && tmpl && cannonsRoot) d = tmpl->InstantiateAs<DummyPlayer>(cannonsRoot.Get());
        if (!d) {
            players_.emplace_back();
            if (name.empty() && activePlayerIndex_ < 0 && slotName.empty())
                activePlayerIndex_ = static_cast<int32_t>(i);
            continue;
        }
        d->node().SetLocalPosition({cannonInterval * static_cast<float>(i), 0, 0});
        const SaveData::CannonLevels* levels = save.GetCannonLevels(name);
        if (mode_ == Mode::Upgrade && i == 1 && upgradeTo_) levels = &*upgradeTo_;
        d->ManualStart(name, bulletsRoot.Get(), levels, &cannonSounds_);
        players_.emplace_back(d);
        if (activePlayerIndex_ < 0 && name == slotName) activePlayerIndex_ = static_cast<int32_t>(i);
    }
    if (activePlayerIndex_ >= EntryCount()) activePlayerIndex_ = EntryCount() - 1;
}

// An empty result stands for an empty entry as well as for no selection; SetActivePlayer tells
// them apart by activePlayerIndex_.
std::string SettingsScene012::ActiveCannonName() const {
    DummyPlayer* d = activePlayer_.Get();
    return d ? d->CannonName() : std::string();
}

// An index out of range drops the selection and leaves the slot's name, the accept button and the
// tint as they are.
void SettingsScene012::SetActivePlayer(int32_t index) {
    if (index < 0 || index >= EntryCount()) {
        if (DummyPlayer* d = activePlayer_.Get()) d->ResetTarget();
        activePlayer_ = nullptr;
        activePlayerIndex_ = -1;
        return;
    }
    std::string previous = activePlayerIndex_ >= 0 ? ActiveCannonName() : std::string("\x01");
    DummyPlayer* next = Entry(index);
    // The old cannon loses its target before the new one receives it. For an empty entry next is
    // null, so nobody aims.
    if (next != activePlayer_.Get()) {
        if (DummyPlayer* d = activePlayer_.Get()) d->ResetTarget();
        if (next) next->SetTarget(target ? target->Body() : nullptr);
        activePlayer_ = next;
    }
    activePlayerIndex_ = index;
    std::string name = ActiveCannonName();
    // The two Upgrade entries share a name, so moving between them stops here and does not show
    // the button again.
    if (name == previous) return;

    if (equipIndex_ >= 0) {
        // Slots skipped by the growth get empty names: with one name stored and equipIndex_ 2,
        // slot 1 becomes empty.
        if (static_cast<size_t>(equipIndex_) >= selectedCannonNames_.size())
            selectedCannonNames_.resize(static_cast<size_t>(equipIndex_) + 1);
        selectedCannonNames_[static_cast<size_t>(equipIndex_)] = name;
    }
    ShowAcceptFor(name);
}

void SettingsScene012::ShowAcceptFor(const std::string& name) {
    const SaveData& save = *saveData_;
    const LevelTable& table = *levelTable_;
    DualPurchaseButton* accept = acceptButton.Get();
    // Starting from clear on every call removes the dark tint of a locked cannon when the next
    // entry is unlocked or empty.
    engine::Color tint = engine::Color::Clear();
    bool locked = !name.empty() &&
                  (mode_ == Mode::DoubleCannon ? !save.doubleCannonUnlocked : !save.IsUnlockedCannon(name));
    if (name.empty()) {
        if (accept) accept->Hide();
    } else if (!locked) {
        if (accept) {
            if (mode_ == Mode::Unlock)
                accept->Show(-1, false, 0, false);
            else if (mode_ == Mode::Upgrade)
                accept->Show(-1, upgradeByRewarded_, upgradePriceTotal_, false);
            else
                accept->Hide();
        }
    } else {
        if (accept) {
            if (table.moneyEnabled) {
                // The second argument is true only when the price exceeds the money: at price 100,
                // money 100 gives false and 99 gives true. Without money in the game it is always
                // true, with price 0.
                double price =
                    mode_ == Mode::DoubleCannon ? table.GetDoubleCannonPrice() : table.GetCannonPrice(name);
                accept->Show(-1, price > save.money, price, false);
            } else {
                accept->Show(-1, true, 0, false);
            }
        }
        if (mode_ != Mode::DoubleCannon) tint = engine::Color(0, 0, 0, 0.5f);
    }
    if (backgroundImage) backgroundImage->color = tint;
}

// An earlier upgrade keeps the panel available even when nothing can be upgraded at the moment.
// Both pointers are used unchecked, so CoShow must have stored the record first.
bool SettingsScene012::UpgradePanelUnlocked() const {
    return levelTable_->moneyEnabled &&
           (saveData_->HasAnyCannonUpgraded() || levelTable_->IsAnyUpgradable(*saveData_));
}

void SettingsScene012::ShowUpgradePanelFor(const std::string& name) {
    if (!cannonLevelsView) return;
    if (!name.empty() && saveData_->IsUnlockedCannon(name) && UpgradePanelUnlocked())
        cannonLevelsView->Show(*saveData_, *levelTable_, name);
    else
        cannonLevelsView->Hide();
}
