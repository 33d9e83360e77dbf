// The settings-scene widgets built from their shipped templates inside a canvas, tapped through
// the UI event system and stepped by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/Screen.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Template.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransform.h"
#include "game/host/AllTypes.h"
#include "game/rules/LevelTable.h"
#include "game/ui/BuyButton.h"
#include "game/ui/CannonLevelsView.h"
#include "game/ui/DualPurchaseButton.h"
#include "game/ui/ToggleButtons.h"

using engine::Node;
using Item = SaveData::CannonLevels::Item;

namespace {

// Base fixture for the widget tests. Googletest builds a new one per test, so the scene, the
// canvas and the pointer ids start fresh. Derived fixtures create their widget in their own
// constructors, which run after this one has set up the canvas it hangs under.
class SettingsWidgets : public ::testing::Test {
protected:
    // Types are registered before anything is loaded, because the loader builds components through
    // this registry.
    SettingsWidgets() {
        RegisterAllTypes(registry, resources, loader);
        canvas = scene->CreateNode("Canvas");
        auto* c = canvas->AddComponent<engine::Canvas>();
        c->referenceResolution = {1080, 1920};
        // The screen the taps are aimed on, before the first tap lays the canvas out.
        c->SetScreenSize(
            {static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())});
        canvas->AddComponent<engine::GraphicRaycaster>();
    }

    // Builds a template under the canvas and returns the T on its root. The checks are EXPECT
    // because ASSERT only compiles in functions returning void; a missing template or a root
    // without a T records a failure and gives null.
    template <class T>
    T* Instantiate(const std::string& path) {
        auto t = resources.Load<engine::Template>(path, engine::Resources::IfMissing::LogError);
        EXPECT_NE(t, nullptr) << path;
        if (!t) return nullptr;
        Node* n = t->Instantiate(canvas);
        engine::AwakeTree(*n);
        T* c = n->GetComponent<T>();
        EXPECT_NE(c, nullptr) << path;
        return c;
    }

    // A finger down and up on the middle of the node, in one frame.
    void Tap(const Node& n) {
        engine::Vector2 c[4];
        n.GetComponent<engine::RectTransform>()->GetScreenCorners(c);
        // Corners 0 and 2 are opposite, so half their sum is the middle: (100, 200) and (300, 260)
        // give (200, 230).
        engine::Vector2 centre = (c[0] + c[2]) * 0.5f;
        std::vector<engine::PointerEvent> e{{pointerId, engine::PointerPhase::Down, centre},
                                            {pointerId, engine::PointerPhase::Up, centre}};
        // A new id for the next tap, so that two taps before one widget update count as two
        // fingers.
        ++pointerId;
        events.Process(e, engine::Screen::width(), engine::Screen::height());
    }
    // Presses without lifting. The pointer id is not advanced, since this finger is still down.
    void Down(const Node& n) {
        engine::Vector2 c[4];
        n.GetComponent<engine::RectTransform>()->GetScreenCorners(c);
        std::vector<engine::PointerEvent> e{{pointerId, engine::PointerPhase::Down, (c[0] + c[2]) * 0.5f}};
        events.Process(e, engine::Screen::width(), engine::Screen::height());
    }

    // Members are built in this order and destroyed in reverse. The loader is given the registry
    // and the resources, and the event system the manager, so each of these must stand above its
    // user.
    engine::ComponentRegistry registry;
    engine::Resources resources{BRAWNFIRE_CONTENT_DIR};
    engine::TemplateLoader loader{registry, &resources};
    engine::SceneManager manager;
    engine::Scene* scene = manager.CreateScene("Showroom");
    engine::EventSystem events{manager};
    Node* canvas = nullptr;
    int pointerId = 0;
};

// --- dual purchase button ---

class PurchaseButton : public SettingsWidgets {
protected:
    PurchaseButton() {
        button = Instantiate<DualPurchaseButton>("UI/Widgets/DualPurchaseButton");
        button->ManualStart();
    }
    // Reads the image's own enabled flag, so it serves for the grey covers and the spinner image
    // alike; it does not tell whether the face around them is active.
    bool GrayOn(const engine::Ref<engine::UiImage>& image) const { return image->enabled; }
    // Angle and axis describe a turn together: 90 degrees about -z is the same as -90 about +z.
    // Taking the sign from axis.z gives one figure about +z that can be compared.
    float SpinnerDegrees() const {
        float degrees = 0;
        engine::Vector3 axis;
        button->rewardedLoading->node().LocalRotation().ToAngleAxis(degrees, axis);
        return axis.z < 0 ? -degrees : degrees;
    }
    DualPurchaseButton* button = nullptr;
};

// One button goes through the cases in turn, so each Show must also undo what the last one set,
// such as the coin and the level text. Levels count from zero but are shown from one: 0 reads "1",
// 4 reads "5", and -1 hides the text.
TEST_F(PurchaseButton, StartsHiddenAndShowsTheMoneyFaceByPriceAndBalance) {
    EXPECT_FALSE(button->Visible());
    struct Case {
        int32_t level;
        double price;
        bool tooExpensive;
        const char* text;
        bool coin;
        const char* levelText;  // null: hidden
    } cases[] = {
        {-1, 0, false, "USE!", false, nullptr},   // a free item: no coin, not greyed
        {-1, 0, true, "USE!", false, nullptr},    // greyed only because the caller says so
        {-1, -3, false, "USE!", false, nullptr},  // below zero counts as free
        {0, 1234.4, false, "1,234", true, "1"},  {4, 1500, true, "1,500", true, "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + std::string(" ") + std::to_string(c.price));
        button->Show(c.level, false, c.price, c.tooExpensive);
        EXPECT_TRUE(button->Visible());
        EXPECT_FALSE(button->UseRewarded());
        EXPECT_TRUE(button->buyRoot->ActiveSelf());
        EXPECT_EQ(button->buyPriceText->text, c.text);
        EXPECT_EQ(button->moneyIcon->node().ActiveSelf(), c.coin);
        EXPECT_EQ(GrayOn(button->buyGray), c.tooExpensive);
        EXPECT_EQ(button->levelText->enabled, c.levelText != nullptr);
        if (c.levelText) {
            EXPECT_EQ(button->levelText->text, c.levelText);
        }
        // The price is kept as given: 1234.4 stays 1234.4 though the text reads "1,234", and -3
        // stays -3 though the face says "USE!".
        EXPECT_DOUBLE_EQ(button->Price(), c.price);

        // The money face needs no advertisement: a frame without one changes nothing.
        button->ManualUpdate(0.1f, false);
        EXPECT_EQ(GrayOn(button->buyGray), c.tooExpensive);

        Tap(button->node());
        // A greyed money face drops the tap. On a live one the click stays latched until Reset,
        // which lets the next case start from false.
        EXPECT_EQ(button->Clicked(), !c.tooExpensive);
        button->Reset();
        EXPECT_FALSE(button->Clicked());
    }
    button->Hide();
    EXPECT_FALSE(button->Visible());
}

// The button learns of an advertisement only through ManualUpdate, so each change of readiness
// needs a step before a tap can show the difference.
TEST_F(PurchaseButton, RewardedFaceWaitsGreyWithATurningSpinnerUntilAnAdvertisementIsReady) {
    button->Show(-1, true, 500, false);
    EXPECT_TRUE(button->UseRewarded());
    EXPECT_FALSE(button->buyRoot->ActiveSelf());
    EXPECT_TRUE(GrayOn(button->rewardedGray));
    EXPECT_TRUE(GrayOn(button->rewardedLoading));

    Tap(button->node());
    EXPECT_FALSE(button->Clicked());  // clicks on the grey face are ignored

    // One turn per second.
    button->ManualUpdate(0.25f, false);
    // 0.25 s at 360 degrees a second is 90 degrees; the next 0.25 s adds to that and makes 180.
    // The tolerance leaves room for rounding in the rotation.
    EXPECT_NEAR(SpinnerDegrees(), 90, 0.05f);
    button->ManualUpdate(0.25f, false);
    EXPECT_NEAR(SpinnerDegrees(), 180, 0.05f);
    EXPECT_TRUE(GrayOn(button->rewardedGray));
    Tap(button->node());
    EXPECT_FALSE(button->Clicked());

    // The frame after the advertisement becomes ready the face is live.
    button->ManualUpdate(0.016f, true);
    EXPECT_FALSE(GrayOn(button->rewardedGray));
    EXPECT_FALSE(GrayOn(button->rewardedLoading));
    Tap(button->node());
    EXPECT_TRUE(button->Clicked());
    // Without this the latched click would still read true after the next tap, which the grey face
    // ignores.
    button->Reset();

    // An advertisement that is used up greys the face again.
    button->ManualUpdate(0.016f, false);
    EXPECT_TRUE(GrayOn(button->rewardedGray));
    Tap(button->node());
    EXPECT_FALSE(button->Clicked());

    // A new showing starts grey even while an advertisement is ready.
    button->ManualUpdate(0.016f, true);
    button->Show(-1, true, 500, false);
    EXPECT_TRUE(GrayOn(button->rewardedGray));
}

// A click needs the release as well as the press. The two later shows go to the rewarded face and
// back, each checking that the face left behind was switched off.
TEST_F(PurchaseButton, PointerDownAloneIsNoClickAndTheFacesSwapCleanly) {
    button->Show(-1, false, 10, false);
    Down(button->node());
    EXPECT_FALSE(button->Clicked());

    button->Show(-1, true, 10, false);
    EXPECT_FALSE(button->buyRoot->ActiveSelf());
    button->Show(-1, false, 10, false);
    EXPECT_FALSE(button->rewardedRoot->ActiveSelf());
    EXPECT_FALSE(button->UseRewarded());
    // The rewarded face's spinner is left alone while the money face shows.
    float before = SpinnerDegrees();
    // A running spinner would turn 180 degrees in this half second, so an unchanged angle shows
    // that it stood still.
    button->ManualUpdate(0.5f, false);
    EXPECT_FLOAT_EQ(SpinnerDegrees(), before);
}

// --- upgrade panel ---

// Prices rise with the level: 100 x g(unveil + 2 x level), g(L) = 1 + x + x^2/2 + x^3/6, x = 0.1 L.
const char* kTable = R"({
  "rootPath": "Main", "levelNames": ["a"], "moneyEnabled": true,
  "moneyFactor": 0.1, "rewardedValue": 100, "cannonUpgradeLevelStep": 2,
  "cannons": [
    {"name": "CannonDefault", "unveilLevel": 0, "unlockLevel": 0},
    {"name": "Twin", "unveilLevel": 2, "unlockLevel": 3, "noGuide": true},
    {"name": "Mortar", "unveilLevel": 2, "unlockLevel": 3, "noExplosion": true}
  ]})";

class UpgradePanel : public SettingsWidgets {
protected:
    // The expected prices follow the table formula, rounded to tens. Twin is unveiled at 2, so its
    // level 0 means L = 2 and 122.1, shown as 120; level 1 means L = 4 and 149.1, shown as 150;
    // level 3 means L = 8 and 220.5, shown as 220.
    UpgradePanel() : table(LevelTable::Parse(kTable)) {
        view = Instantiate<CannonLevelsView>("UI/Widgets/CannonLevelsView");
        view->ManualStart();
        // At progress 4 one advertisement is worth 150.
        save.levelIndex = 4;
        // 130 lies between Twin's prices of 120 and 150, so one showing holds an item the balance
        // pays for, one that needs an advertisement and one out of reach of both.
        save.money = 130;
        // Twin prices by level: 0 -> 120, 1 -> 150, 3 -> 220.
        save.cannons.push_back({"Twin", true, true, {0, 1, 3, 0}});
        // The four numbers are item levels. The third is the explosion level, as Twin's 3
        // appearing as "4" on that button shows; Mortar has no such item and keeps 0 there.
        save.cannons.push_back({"Mortar", true, true, {0, 1, 0, 3}});
        save.cannons.push_back({"CannonDefault", true, true, {}});
    }
    DualPurchaseButton& Button(const engine::Ref<CannonLevelItem>& item) { return *item->Button(); }

    std::unique_ptr<LevelTable> table;
    SaveData save;
    CannonLevelsView* view = nullptr;
};

TEST_F(UpgradePanel, EachItemIsPaidWithMoneyOrAnAdvertisementOrShownGreyed) {
    EXPECT_FALSE(view->Visible());
    // The cases below hang on this figure, so the test stops if it is off: progress 4 means L = 4,
    // and 149.1 rounds to 150.
    ASSERT_DOUBLE_EQ(table->CalcRewardedValue(4), 150);
    view->Show(save, *table, "Twin");
    EXPECT_TRUE(view->Visible());
    EXPECT_EQ(view->ClickedItem(), Item::Unknown);

    // The price picks the face: 120 is within the balance of 130; 150 is over it but equals the
    // worth of one advertisement, which is enough; 220 is over both, so the money face shows grey.
    struct Case {
        const char* name;
        engine::Ref<CannonLevelItem> item;
        bool visible, rewarded, grey;
        double price;
        const char* level;
    } cases[] = {
        {"reload: the balance pays", view->reload, true, false, false, 120, "1"},
        {"speed: one advertisement covers it", view->speed, true, true, false, 150, "2"},
        {"guide: the cannon has none", view->guide, false, false, false, 0, nullptr},
        {"explosion: neither covers it", view->explosion, true, false, true, 220, "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DualPurchaseButton& b = Button(c.item);
        EXPECT_EQ(b.Visible(), c.visible);
        if (!c.visible) continue;
        EXPECT_EQ(b.UseRewarded(), c.rewarded);
        // The money face's grey says nothing while the rewarded face shows, which has a grey cover
        // of its own.
        if (!c.rewarded) {
            EXPECT_EQ(b.buyGray->enabled, c.grey);
        }
        EXPECT_DOUBLE_EQ(b.Price(), c.price);
        EXPECT_EQ(b.levelText->text, c.level);
    }
}

TEST_F(UpgradePanel, CannonsWithoutAnItemShowThreeButtons) {
    struct Case {
        const char* cannon;
        bool guide, explosion;
    } cases[] = {{"Twin", false, true}, {"Mortar", true, false}, {"CannonDefault", true, true}};
    // The same view is shown again for each cannon, so the guide button that Twin hides has to
    // come back for Mortar, and the explosion button that Mortar hides for CannonDefault.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cannon);
        view->Show(save, *table, c.cannon);
        EXPECT_TRUE(Button(view->reload).Visible());
        EXPECT_TRUE(Button(view->speed).Visible());
        EXPECT_EQ(Button(view->guide).Visible(), c.guide);
        EXPECT_EQ(Button(view->explosion).Visible(), c.explosion);
    }
    view->Hide();
    EXPECT_FALSE(view->Visible());
}

// The rank is reload, speed, guide, explosion. In the first three cases the fingers land in the
// opposite order, so a rule of "first tap wins" would fail them.
TEST_F(UpgradePanel, TheEarlierItemWinsWhenTwoAreClickedInOneFrame) {
    // Money faces the balance covers take clicks at once, whereas a rewarded face stays grey until
    // an update reports an advertisement.
    save.money = 1e6;  // every item is a money purchase
    struct Case {
        std::vector<Item> clicked;  // in the order the fingers land
        Item wins;
    } cases[] = {
        {{Item::Explosion, Item::Reload}, Item::Reload},
        {{Item::Guide, Item::Speed}, Item::Speed},
        {{Item::Explosion, Item::Guide}, Item::Guide},
        {{Item::Explosion}, Item::Explosion},
    };
    // Explosion is the default branch, so Unknown would land there too; the cases pass only the
    // four real items.
    auto itemOf = [&](Item i) -> CannonLevelItem& {
        switch (i) {
            case Item::Reload:
                return *view->reload;
            case Item::Speed:
                return *view->speed;
            case Item::Guide:
                return *view->guide;
            default:
                return *view->explosion;
        }
    };
    for (const Case& c : cases) {
        view->Show(save, *table, "CannonDefault");
        for (Item i : c.clicked) Tap(itemOf(i).Button()->node());
        view->ManualUpdate(0.016f, true);
        EXPECT_EQ(view->ClickedItem(), c.wins);
        EXPECT_EQ(view->GetClickedButton(), itemOf(c.wins).Button());

        // The choice stays until reset, even over frames with no click.
        view->ManualUpdate(0.016f, true);
        EXPECT_EQ(view->ClickedItem(), c.wins);
        view->Reset();
        EXPECT_EQ(view->ClickedItem(), Item::Unknown);
        EXPECT_EQ(view->GetClickedButton(), nullptr);
        // Reset clears the item that lost as well as the winner, so no click is left over for a
        // later update.
        for (Item i : c.clicked) EXPECT_FALSE(itemOf(i).Clicked());
    }
}

// --- toggle row ---

class Toggle : public SettingsWidgets {
protected:
    Toggle() { toggle = Instantiate<ToggleButtons>("UI/Widgets/ToggleButtons"); }
    // Whether item i wears the "on" colours (and the others "off").
    void ExpectSelected(size_t selected) {
        // Walks the whole row, so a second item left in the "on" colours fails too; the printed
        // index names the wrong one.
        for (size_t i = 0; i < toggle->buttons.size(); ++i) {
            const ToggleButtonItem& item = *toggle->buttons[i];
            bool on = i == selected;
            EXPECT_EQ(item.outer->color, on ? toggle->outerColorOn : toggle->outerColorOff) << i;
            EXPECT_EQ(item.text->color, on ? toggle->textColorOn : toggle->textColorOff) << i;
        }
    }
    ToggleButtons* toggle = nullptr;
};

TEST_F(Toggle, ColoursFollowTheSelectionAndTheLastClickInAFrameWins) {
    ASSERT_EQ(toggle->buttons.size(), 2u);
    // If the "on" and "off" colours were equal, ExpectSelected would pass whichever item was
    // selected.
    ASSERT_NE(toggle->outerColorOn, toggle->outerColorOff);
    ASSERT_NE(toggle->textColorOn, toggle->textColorOff);
    toggle->ManualStart(1);
    EXPECT_EQ(toggle->Index(), 1);
    ExpectSelected(1);

    Tap(toggle->buttons[0]->node());
    EXPECT_EQ(toggle->Index(), 1);  // nothing moves until the owner steps it
    toggle->ManualUpdate(0.016f);
    EXPECT_EQ(toggle->Index(), 0);
    ExpectSelected(0);
    EXPECT_FALSE(toggle->buttons[0]->Clicked());

    // The selected item again: nothing changes.
    Tap(toggle->buttons[0]->node());
    toggle->ManualUpdate(0.016f);
    EXPECT_EQ(toggle->Index(), 0);
    ExpectSelected(0);

    // Both in one frame: the later in the row wins, and both flags are cleared.
    Tap(toggle->buttons[1]->node());
    // Item 0 is tapped last and still loses to item 1: the place in the row decides, not the order
    // of the taps. The upgrade panel goes the other way and favours the earlier item.
    Tap(toggle->buttons[0]->node());
    toggle->ManualUpdate(0.016f);
    EXPECT_EQ(toggle->Index(), 1);
    ExpectSelected(1);
    EXPECT_FALSE(toggle->buttons[0]->Clicked());
    EXPECT_FALSE(toggle->buttons[1]->Clicked());
}

// --- single money button ---

TEST_F(SettingsWidgets, BuyButtonShowsItsPriceAndLatchesClicks) {
    BuyButton* buy = Instantiate<BuyButton>("UI/Widgets/BuyButton");
    buy->ManualStart();
    buy->SetPrice(98765.5);
    // Rounded to the nearest whole number, not cut off: 98765.5 becomes 98,766.
    EXPECT_EQ(buy->priceText->text, "98,766");
    Tap(buy->node());
    // The click can be read straight after the tap, with no update step between, and holds until
    // Reset.
    EXPECT_TRUE(buy->Clicked());
    buy->Reset();
    EXPECT_FALSE(buy->Clicked());
}

}  // namespace
