#include "app/bot/ShowroomBot.h"

#include <algorithm>

#include "engine/platform/Pointer.h"
#include "engine/platform/Screen.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/RectTransform.h"
#include "game/rules/LevelTable.h"
#include "game/rules/SaveData.h"
#include "game/ui/MainUi.h"
#include "game/ui/SettingsScene012.h"

namespace bot {

namespace {

// Averages two opposite corners of the rectangle. An inactive node or one without a RectTransform
// gives none, so callers move on to their next choice.
std::optional<engine::Vector2> CentreOf(const engine::Node& node) {
    const auto* rect = node.GetComponent<engine::RectTransform>();
    if (!rect || !node.ActiveInHierarchy()) return std::nullopt;
    engine::Vector2 c[4];
    rect->GetScreenCorners(c);
    return (c[0] + c[2]) * 0.5f;
}

// A face a tap would take: the rewarded one with an advertisement ready, or an affordable price.
bool Takes(const DualPurchaseButton& b) {
    if (!b.Visible()) return false;
    // The two faces treat a missing grey overlay differently: without one the rewarded face is
    // refused, while the price face below still counts as affordable.
    if (b.UseRewarded()) return b.rewardedGray && !b.rewardedGray->enabled;
    return b.buyRoot && b.buyRoot->ActiveSelf() && !(b.buyGray && b.buyGray->enabled);
}

}  // namespace

// Looks the scene up afresh on each call, so callers need not hold a pointer to a scene that may
// be unloaded.
const SettingsScene012* FindVisibleShowroom() {
    engine::SceneLoader* loader = engine::SceneLoader::Current();
    engine::Scene* scene = loader ? loader->Scenes().FindScene(SettingsScene012::kSceneName) : nullptr;
    const SettingsScene012* showroom = scene ? engine::FindOnRoots<SettingsScene012>(*scene) : nullptr;
    return showroom && showroom->Visible() ? showroom : nullptr;
}

engine::Vector2 ShowroomClosingPoint(engine::Vector2 screen) {
    // On a 720 by 1280 screen this is (360, 921.6), measured from the lower left.
    return {screen.x * 0.5f, screen.y * 0.72f};
}

void ShowroomCloser::FeedPointers(engine::PointerInput& input) {
    const engine::Vector2 at = ShowroomClosingPoint(
        {static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())});
    // The release comes before any look at the showroom, so a press is matched even when the
    // showroom has gone in the meantime.
    if (down_) {
        input.MouseUp(at);
        down_ = false;
        return;
    }
    // Counts consecutive frames only; a frame without the showroom starts the reading time again.
    shownFrames_ = FindVisibleShowroom() ? shownFrames_ + 1 : 0;
    if (shownFrames_ < kReadFrames) return;
    input.MouseDown(at);
    down_ = true;
    shownFrames_ = 0;
}

bool ShowroomBot::SomethingAffordable(const SaveData& save, const LevelTable& table) {
    if (!table.MoneyEnabled()) return false;
    using Item = SaveData::CannonLevels::Item;
    for (const std::string& name : save.GetUnveiledCannonNames()) {
        if (!save.IsUnlockedCannon(name)) {
            // A locked cannon can only be bought, so its upgrades are not looked at. A balance
            // equal to the price is enough.
            if (table.GetCannonPrice(name) <= save.money) return true;
            continue;
        }
        const SaveData::CannonLevels* levels = save.GetCannonLevels(name);
        // Upgrades count only for the cannon in use in slot 0; other unlocked cannons are passed
        // over.
        if (!levels || name != save.GetUsingCannonName(0)) continue;
        for (Item item : {Item::Reload, Item::Speed, Item::Guide, Item::Explosion}) {
            if (item == Item::Guide && !table.HasGuide(name)) continue;
            if (item == Item::Explosion && !table.HasExplosion(name)) continue;
            if (table.GetCannonUpgradePrice(name, levels->Get(item)) <= save.money) return true;
        }
    }
    return false;
}

Finger ShowroomBot::Tap(engine::Vector2 at) {
    pendingUp_ = at;
    // Keeps the longer wait when Choose has just set one: a scroll stays at 70 frames, any other
    // tap gets 20.
    wait_ = std::max(wait_, kPauseFrames);
    return {FingerAction::Down, at};
}

Finger ShowroomBot::Step(const SettingsScene012& scene, const SaveData& save, const LevelTable& table,
                         engine::Vector2 screen) {
    // Also true after Choose has given the closing tap. If the showroom is still up then, a new
    // visit begins with fresh counters and a new settling time, and the pending release still goes
    // out below.
    if (!visible_) {
        visible_ = true;
        wait_ = kSettleFrames;
        upgradesThisVisit_ = scrollsThisVisit_ = 0;
        originalName_ = scene.GetSelectedCannonName(scene.EquipIndex());
    }
    // Comes before the wait, so a press lasts one frame and the pause is counted from the frame
    // after the release.
    if (pendingUp_) {
        Finger up{FingerAction::Up, *pendingUp_};
        pendingUp_.reset();
        return up;
    }
    if (wait_ > 0) {
        --wait_;
        return {};
    }
    wait_ = 0;
    if (std::optional<engine::Vector2> at = Choose(scene, save, table, screen)) return Tap(*at);
    return {};
}

// Moves one entry at a time: with entry 2 centred and 5 wanted it taps entry 3, and later calls
// carry on from there.
std::optional<engine::Vector2> ShowroomBot::ScrollToward(const SettingsScene012& scene, int index,
                                                         engine::Vector2 screen) {
    const int active = scene.ActivePlayerIndex();
    const engine::Camera* camera = scene.camera.Get();
    // The cap ends a visit whose taps do not bring the wanted entry to the centre. With 5 entries
    // the eleventh scroll is the last.
    if (active < 0 || index == active || !camera || scrollsThisVisit_ > 2 * scene.EntryCount())
        return std::nullopt;
    const DummyPlayer* next = scene.Entry(active + (index > active ? 1 : -1));
    if (!next || !next->body) return std::nullopt;
    // The neighbour peeks in at the screen's edge: aim a little inward of its middle.
    const float inward = index > active ? -0.2f : 0.2f;
    engine::Vector3 p =
        camera->WorldToScreenPoint(next->body->node().Position() + engine::Vector3(inward, 0, 0));
    // A point behind the camera or outside the screen cannot be tapped, and is not counted as a
    // scroll.
    if (p.z <= 0 || p.x < 0 || p.x >= screen.x || p.y < 0 || p.y >= screen.y) return std::nullopt;
    ++scrollsThisVisit_;
    return engine::Vector2{p.x, p.y};
}

std::optional<engine::Vector2> ShowroomBot::ScrollToAffordable(const SettingsScene012& scene,
                                                               const SaveData& save, const LevelTable& table,
                                                               engine::Vector2 screen) {
    for (int i = 0; i < scene.EntryCount(); ++i) {
        const DummyPlayer* d = scene.Entry(i);
        if (i == scene.ActivePlayerIndex() || !d) continue;
        const std::string& name = d->CannonName();
        if (save.IsUnlockedCannon(name) || table.GetCannonPrice(name) > save.money) continue;
        // When this entry's neighbour cannot be tapped, the search goes on, since a later entry
        // may lie on the other side.
        if (std::optional<engine::Vector2> at = ScrollToward(scene, i, screen)) return at;
    }
    return std::nullopt;
}

// Tries the choices in order of priority and returns the first that yields a point, so each call
// leads to one tap. The closing point comes last and needs no button, so there is always an
// answer.
std::optional<engine::Vector2> ShowroomBot::Choose(const SettingsScene012& scene, const SaveData& save,
                                                   const LevelTable& table, engine::Vector2 screen) {
    if (const DualPurchaseButton* accept = scene.acceptButton.Get(); accept && Takes(*accept))
        if (std::optional<engine::Vector2> at = CentreOf(accept->node())) return at;
    // New cannons before upgrades: a player saves up for them.
    if (scene.GetMode() == SettingsScene012::Mode::Settings)
        if (std::optional<engine::Vector2> at = ScrollToAffordable(scene, save, table, screen)) {
            wait_ = kScrollFrames;
            return at;
        }
    if (scene.GetMode() == SettingsScene012::Mode::Settings && upgradesThisVisit_ == 0)
        if (const CannonLevelsView* panel = scene.cannonLevelsView.Get(); panel && panel->Visible())
            for (const CannonLevelItem* item :
                 {panel->reload.Get(), panel->speed.Get(), panel->guide.Get(), panel->explosion.Get()}) {
                const DualPurchaseButton* b = item ? item->button.Get() : nullptr;
                // Only upgrades paid with money are taken here; one offered for an advertisement
                // is skipped.
                if (!b || b->UseRewarded() || !Takes(*b)) continue;
                if (std::optional<engine::Vector2> at = CentreOf(b->node())) {
                    ++upgradesThisVisit_;
                    return at;
                }
            }
    // The bot keeps playing with the cannon it came with: it scrolls back to it before it leaves.
    if (scene.GetMode() == SettingsScene012::Mode::Settings)
        for (int i = 0; i < scene.EntryCount(); ++i)
            if (const DummyPlayer* d = scene.Entry(i); d && d->CannonName() == originalName_)
                if (std::optional<engine::Vector2> at = ScrollToward(scene, i, screen)) {
                    wait_ = kScrollFrames;
                    return at;
                }
    // Nothing more to take: a tap above the centred cannon, on nothing but the backboard, closes.
    visible_ = false;
    return ShowroomClosingPoint(screen);
}

std::optional<Finger> ShowroomBot::StepInLevel(const MainUi& ui, const SaveData& save,
                                               const LevelTable& table, int64_t levelEnds) {
    // Being back in a level ends the visit, so the next showing starts with its own settling time
    // and counters.
    visible_ = false;
    if (pendingUp_) {
        Finger up{FingerAction::Up, *pendingUp_};
        pendingUp_.reset();
        return up;
    }
    // The mark starts at -1, so the first level, with no endings yet, qualifies too.
    if (openedAtLevelEnds_ == levelEnds || !ui.settingsButton || !ui.settingsButton->Shown())
        return std::nullopt;
    if (!SomethingAffordable(save, table)) return std::nullopt;
    std::optional<engine::Vector2> at = CentreOf(ui.settingsButton->node());
    if (!at) return std::nullopt;
    // Marked at the press, whether or not the showroom opens: after a tap at 3 endings the next
    // can come only when the count changes.
    openedAtLevelEnds_ = levelEnds;
    pendingUp_ = *at;
    return Finger{FingerAction::Down, *at};
}

}  // namespace bot
