// The HUD widgets on small node trees built here, stepped by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/ui/LevelComplete.h"
#include "game/ui/LevelController.h"
#include "game/ui/LevelIndexView.h"
#include "game/ui/MoneyView.h"
#include "game/ui/TargetSight.h"

using engine::Node;

namespace {

// Base of the widget fixtures: an empty scene and a helper that adds nodes with a RectTransform.
// Nothing runs on its own, so each test calls the widget's start and update steps itself.
class Widgets : public ::testing::Test {
protected:
    Node* Add(const std::string& name, Node* parent = nullptr) {
        Node* n = scene->CreateNode(name, parent);
        n->AddComponent<engine::RectTransform>();
        return n;
    }
    // Declared before scene, because members are initialised in this order and scene's initialiser
    // calls manager.
    engine::SceneManager manager;
    engine::Scene* scene = manager.CreateScene("Hud");
};

// --- money ---

class Money : public Widgets {
protected:
    Money() {
        Node* n = Add("Money");
        view = n->AddComponent<MoneyView>();
        view->text = Add("Label", n)->AddComponent<engine::Text>();
        // A step moves the balance by speed times time of the remaining gap: 5 * 0.1 = 0.5 for the
        // 0.1 s steps used below.
        view->animationSpeed = 5;
        view->flyTextRaiseSpeed = 100;
        view->flyTextFadeSpeed = 2;
        for (int i = 0; i < 3; ++i) {
            Node* f = Add("Fly" + std::to_string(i), n);
            view->flyTexts.push_back(f->AddComponent<engine::Text>());
            view->flyTextCanvasGroups.push_back(f->AddComponent<engine::CanvasGroup>());
        }
        // Comes last, since ManualStart compares the lengths of the two fly text lists and needs
        // both filled.
        view->ManualStart();
    }
    const std::string& Label() const { return view->text->text; }
    engine::Text& Fly(int i) { return *view->flyTexts[static_cast<size_t>(i)]; }
    float Alpha(int i) const { return view->flyTextCanvasGroups[static_cast<size_t>(i)]->alpha; }
    float Rise(int i) { return Fly(i).GetComponent<engine::RectTransform>()->anchoredPosition.y; }

    MoneyView* view = nullptr;
};

TEST_F(Money, CountsUpExponentiallyTowardTheGoal) {
    view->Set(0);
    EXPECT_EQ(Label(), "0");
    // Modify changes the goal by an amount, whereas Set replaces the balance at once.
    view->Modify(1000);
    EXPECT_EQ(Label(), "0");  // the label follows the animated balance, not the goal
    // Each 0.1 s step closes half the gap: 500, 750, 875, 937.5 ...
    const char* expected[] = {"500", "750", "875", "938", "969", "984", "992", "996", "998", "999"};
    // The label rounds the balance: the fourth step reaches 937.5 and shows 938, the fifth reaches
    // 968.75 and shows 969.
    for (const char* text : expected) {
        view->ManualUpdate(0.1f);
        EXPECT_EQ(Label(), text);
    }
    for (int i = 0; i < 40; ++i) view->ManualUpdate(0.1f);
    EXPECT_EQ(Label(), "1,000");
    // Losses count down the same way.
    view->Modify(-600);
    // The goal is now 1000 - 600 = 400, and half of that gap brings the balance to 700.
    view->ManualUpdate(0.1f);
    EXPECT_EQ(Label(), "700");
}

TEST_F(Money, LabelIsRewrittenOnlyWhenTheWholeUnitChanges) {
    // shown is the balance the label was last written for, current the animated one. They are
    // compared after rounding, so 10 and 10.4 count as equal while 10 and 10.6 do not.
    struct Case {
        double shown, current;
        bool rewritten;
    } cases[] = {
        {10, 10.4, false}, {10, 10.6, true}, {2, 2.5, false},  // halves to even: 2.5 counts as 2
        {2, 3.5, true},                                        // 3.5 counts as 4
        {3, 2.5, true},    {-1, -1.5, true}, {-2, -1.5, false},
    };
    for (const Case& c : cases) {
        // With the goal equal to the balance and a step of 0 s nothing moves, so the outcome
        // depends on the rounding alone.
        view->goal = view->current = c.current;
        view->shown = c.shown;
        view->text->text = "unchanged";
        view->ManualUpdate(0);
        EXPECT_EQ(Label() != "unchanged", c.rewritten) << c.shown << " -> " << c.current;
        // A rewrite stores the exact balance, 10.6 and not 11. Without one, shown keeps its old
        // value.
        EXPECT_EQ(view->shown, c.rewritten ? c.current : c.shown);
    }
}

TEST_F(Money, FlyTextsRiseFadeAndTakeTurns) {
    view->Set(0);
    view->Modify(1234);
    EXPECT_EQ(Fly(0).text, "+1,234");
    EXPECT_EQ(Fly(0).color, engine::Color(0.5f, 1, 0.5f, 1));
    EXPECT_FLOAT_EQ(Alpha(0), 1);

    // 2 alpha and 100 units per second: half faded and 25 up after 0.25 s.
    view->ManualUpdate(0.25f);
    EXPECT_FLOAT_EQ(Alpha(0), 0.5f);
    EXPECT_FLOAT_EQ(Rise(0), 25);
    view->ManualUpdate(0.25f);
    EXPECT_FLOAT_EQ(Alpha(0), 0);
    EXPECT_FLOAT_EQ(Rise(0), 50);
    view->ManualUpdate(0.25f);  // a faded text stays where it is
    EXPECT_FLOAT_EQ(Rise(0), 50);

    view->Modify(-50.4);
    EXPECT_EQ(Fly(1).text, "-50");
    EXPECT_EQ(Fly(1).color, engine::Color(1, 0.5f, 0.5f, 1));
    Fly(2).text = "untouched";
    view->Modify(0);  // no text: only the turn moves on
    EXPECT_EQ(Fly(2).text, "untouched");
    EXPECT_FLOAT_EQ(Alpha(2), 0);

    // The fourth gain, once the others have faded, reuses the first text, back at its start.
    view->ManualUpdate(0.5f);
    view->Modify(7);
    EXPECT_EQ(Fly(0).text, "+7");
    EXPECT_FLOAT_EQ(Alpha(0), 1);
    EXPECT_FLOAT_EQ(Rise(0), 0);
    EXPECT_DOUBLE_EQ(view->goal, 1234 - 50.4 + 7);

    view->Set(42);  // a hard set clears the fly texts and the animation
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(Alpha(i), 0);
    EXPECT_EQ(Label(), "42");
    EXPECT_DOUBLE_EQ(view->current, 42);
}

// Kill money and clear money paid in one frame: each text gets its own line, and they rise together.
TEST_F(Money, GainsInOneMomentStackInsteadOfPrintingOverEachOther) {
    for (int i = 0; i < 3; ++i) Fly(i).GetComponent<engine::RectTransform>()->sizeDelta = {400, 80};
    view->flyTextFadeSpeed = 0.5f;  // two seconds to fade, 100 units a second up
    view->Set(0);
    view->Modify(11);
    view->Modify(220);
    EXPECT_FLOAT_EQ(Rise(0), 0);
    EXPECT_FLOAT_EQ(Rise(1), -80);
    view->ManualUpdate(0.5f);
    EXPECT_FLOAT_EQ(Rise(0) - Rise(1), 80);
    view->Modify(5);  // the lowest (at -30) is still within a line of the start
    EXPECT_FLOAT_EQ(Rise(2), -110);
    // Once the lowest has risen a line clear, the start is free again.
    view->ManualUpdate(1.95f);
    ASSERT_GT(Alpha(2), 0);
    ASSERT_GT(Rise(2), 80);
    view->Modify(6);
    EXPECT_FLOAT_EQ(Rise(0), 0);
}

TEST_F(Money, FlyTextListsOfDifferentLengthsAreLoggedAndTheCommonPartUsed) {
    engine::LogCapture log;
    view->flyTextCanvasGroups.pop_back();
    // Started a second time, because the lengths are compared in ManualStart and the fixture's own
    // start saw equal lists.
    view->ManualStart();
    EXPECT_TRUE(log.Contains("MoneyView: flyTexts has 3 entries but flyTextCanvasGroups has 2"));
    for (int i = 0; i < 4; ++i) view->Modify(1);
    // The index moves on after each use and wraps at the next one, so after the fourth gain it
    // stands at 2, one past the last usable text.
    EXPECT_EQ(view->flyTextIndex, 2);  // turns over two texts: 0, 1, 0, 1
    EXPECT_TRUE(Fly(2).text.empty());
}

// --- level number ---

class LevelNumber : public Widgets {
protected:
    void Build(int slots) {
        Node* n = Add("LevelIndex");
        view = n->AddComponent<LevelIndexView>();
        view->label = Add("Label", n)->AddComponent<engine::UiImage>();
        for (int i = 0; i < slots; ++i)
            view->digits.push_back(Add("Slot" + std::to_string(i), n)->AddComponent<engine::UiImage>());
        // The sprite for digit d must sit at index d. The widths 40 to 49 let Shown() check that a
        // slot takes the size of its sprite.
        for (int d = 0; d < 10; ++d) {
            auto s = std::make_shared<engine::Sprite>();
            s->name = std::to_string(d);
            s->rect = {0, 0, 40.0f + static_cast<float>(d), 80};  // each digit its own width
            view->digitSprites.emplace_back(s);
        }
    }
    // The visible digits, leftmost first; "" for a hidden slot is left out.
    std::string Shown() const {
        std::string s;
        // Slot 0 is the rightmost digit, so walking down from the last slot reads the number from
        // the left. The test before the decrement lets the unsigned k reach 0 without wrapping.
        for (size_t k = view->digits.size(); k-- > 0;) {
            engine::UiImage* d = view->digits[k].Get();
            bool on = d->enabled && d->node().ActiveSelf();
            EXPECT_EQ(d->enabled, d->node().ActiveSelf()) << "slot " << k;
            if (!on) {
                // Hidden slots may come only before the first visible digit; one found later would
                // be a gap in the number.
                EXPECT_TRUE(s.empty()) << "a hidden digit right of a shown one";
                continue;
            }
            s += d->sprite->name;
            // The expected width comes from the sprite's name: \"7\" gives 40 + 7 = 47.
            EXPECT_FLOAT_EQ(d->GetComponent<engine::RectTransform>()->sizeDelta.x,
                            40.0f + (d->sprite->name[0] - '0'));
        }
        return s;
    }
    LevelIndexView* view = nullptr;
};

TEST_F(LevelNumber, ShowsRightAlignedDigitsWithoutLeadingZeros) {
    // kept is the number the view stores after limiting it to what its slots can show. With 3
    // slots 1205 becomes 999, with 1 slot 12 becomes 9, and -4 becomes 0.
    struct Case {
        int slots, number;
        const char* shown;
        int kept;
    } cases[] = {
        {3, 7, "7", 7},  {3, 40, "40", 40}, {3, 105, "105", 105}, {3, 1205, "999", 999},
        {3, 0, "0", 0},  {1, 0, "0", 0},    {1, 12, "9", 9},      {9, 123456789, "123456789", 123456789},
        {3, -4, "0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.slots) + " slots, " + std::to_string(c.number));
        // A new scene for each case, so that Build starts without the nodes of the case before.
        scene = manager.CreateScene("Case");
        Build(c.slots);
        view->Show(c.number);
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(view->index, c.kept);
        EXPECT_TRUE(view->label->enabled);
    }
}

TEST_F(LevelNumber, HideDisablesTheImagesButKeepsTheirObjects) {
    Build(3);
    view->Show(58);
    view->Hide();
    EXPECT_FALSE(view->label->enabled);
    for (auto& d : view->digits) EXPECT_FALSE(d->enabled);
    // 58 uses slots 0 and 1, and their nodes stay active after Hide. Shown() can't be used here,
    // because it expects the enabled and active states to agree.
    EXPECT_TRUE(view->digits[0]->node().ActiveSelf());
    EXPECT_TRUE(view->digits[1]->node().ActiveSelf());
}

// --- level selector ---

TEST_F(LevelNumber, SelectorStepsWithinItsRangeAndSwitchesItsButtons) {
    Build(3);
    Node* n = Add("Selector");
    auto* selector = n->AddComponent<LevelController>();
    selector->indexView = view;
    engine::Button* buttons[3];
    for (int i = 0; i < 3; ++i) buttons[i] = Add("B" + std::to_string(i), n)->AddComponent<engine::Button>();
    selector->prevButton = buttons[0];
    selector->nextButton = buttons[1];
    selector->currentButton = buttons[2];
    // Called once the view and the three buttons are set, since it hides them all until Show.
    selector->ManualStart();
    for (auto* b : buttons) EXPECT_FALSE(b->node().ActiveSelf());
    EXPECT_FALSE(view->label->enabled);

    // Packs the three states into one text: p for previous, n for next, c for the jump to the
    // latest level, and a dash for a button that is off.
    auto interactable = [&] {
        return std::string() + (buttons[0]->interactable ? 'p' : '-') +
               (buttons[1]->interactable ? 'n' : '-') + (buttons[2]->interactable ? 'c' : '-');
    };
    // The arguments are the selected and the latest index. With both 0 there is nowhere to go, and
    // the number shown is the index plus 1.
    selector->Show(0, 0);
    for (auto* b : buttons) EXPECT_TRUE(b->node().ActiveSelf());
    EXPECT_EQ(interactable(), "---");
    EXPECT_EQ(Shown(), "1");

    selector->Show(1, 3);
    EXPECT_EQ(interactable(), "pnc");
    buttons[1]->Press();
    buttons[1]->Press();
    EXPECT_EQ(selector->LevelIndex(), 3);
    // At the latest level the jump button goes off together with next, as it would lead nowhere.
    EXPECT_EQ(interactable(), "p--");
    EXPECT_EQ(Shown(), "4");
    // Called directly, because the button is off by now: the range must hold without the button's
    // help.
    selector->OnNext();  // at the top: stays
    EXPECT_EQ(selector->LevelIndex(), 3);
    // Three calls lead from 3 to 0 and the last two change nothing.
    for (int i = 0; i < 5; ++i) selector->OnPrev();  // at the bottom: stays
    EXPECT_EQ(selector->LevelIndex(), 0);
    EXPECT_EQ(interactable(), "-nc");
    buttons[2]->Press();  // latest
    EXPECT_EQ(selector->LevelIndex(), 3);
    EXPECT_EQ(Shown(), "4");

    selector->Hide();
    EXPECT_FALSE(n->ActiveSelf());
}

// --- target sight ---

class Sight : public Widgets {
protected:
    Sight() {
        Node* canvasNode = Add("Canvas");
        canvas = canvasNode->AddComponent<engine::Canvas>();
        canvas->referenceResolution = {1080, 1920};
        Node* n = Add("Sight", canvasNode);
        sight = n->AddComponent<TargetSight>();
        Node* reticle = Add("Reticle", n);
        // Half of this size, 150, is the radius the screen test below works with.
        reticle->GetComponent<engine::RectTransform>()->sizeDelta = {300, 300};
        sight->baseImage = reticle->AddComponent<engine::UiImage>();
        shared = std::make_shared<engine::Material>("reticle", "Reticle");
        shared->SetColor("_Color", engine::Color::White());
        sight->baseImage->material.Set(shared);
        Node* g = Add("Gauge", reticle);
        sight->gauge = g->AddComponent<engine::UiImage>();
        sight->gauge->imageType = engine::UiImage::Type::Filled;
    }
    engine::Canvas* canvas = nullptr;
    TargetSight* sight = nullptr;
    std::shared_ptr<engine::Material> shared;
};

TEST_F(Sight, GaugeShowsTheMissingChargeAndColourTheLockOn) {
    sight->ManualStart(1);
    // Fetched after ManualStart, which puts a private copy in place of the shared material. A
    // pointer taken earlier would show none of the changes.
    engine::Material* m = sight->baseImage->material.Get();
    ASSERT_NE(m, shared.get());
    EXPECT_EQ(m, sight->MaterialCopy());
    const engine::Color green{0.01f, 1, 0.01f, 1}, red{1, 0.01f, 0.01f, 1};
    // fill is 1 - energy, so 0.25 leaves 0.75 of the gauge. The colour depends on the lock-on
    // alone, and the multiplier jumps from 2 to 8 only at full charge: 0.999 still gives 2.
    struct Case {
        float energy;
        bool locked;
        float fill;
        engine::Color color;
        float multiplier;
    } cases[] = {
        {0, false, 1, red, 2},  {0.25f, true, 0.75f, green, 2}, {0.999f, true, 0.001f, green, 2},
        {1, true, 0, green, 8}, {1, false, 0, red, 8},
    };
    for (const Case& c : cases) {
        sight->ManualUpdate(c.energy, c.locked);
        EXPECT_NEAR(sight->gauge->fillAmount, c.fill, 1e-6f) << c.energy;
        EXPECT_EQ(m->GetColor("_Color"), c.color) << c.energy;
        EXPECT_FLOAT_EQ(m->GetFloat("_ColorMultiplier"), c.multiplier) << c.energy;
    }
    // The shared material never changes.
    EXPECT_EQ(shared->GetColor("_Color"), engine::Color::White());
    EXPECT_FALSE(shared->HasProperty("_ColorMultiplier"));

    sight->Hide();
    EXPECT_FALSE(sight->baseImage->enabled || sight->gauge->enabled);
    sight->Show();
    EXPECT_TRUE(sight->baseImage->enabled && sight->gauge->enabled);
}

// The cone the player locks on with must be the circle drawn on screen: its radius in screen
// pixels over the screen height, on every screen, in both sight scales.
TEST_F(Sight, RadiusMatchesTheDrawnReticleOnEveryScreen) {
    for (float scale : {1.0f, 2.0f}) {
        sight->ManualStart(scale);
        EXPECT_EQ(sight->baseImage->node().LocalScale(), engine::Vector3(scale, scale, 1));
        for (engine::Vector2 screen :
             {engine::Vector2{1080, 2340}, {1440, 2560}, {720, 1280}, {2340, 1080}}) {
            canvas->SetScreenSize(screen);
            // Read after SetScreenSize, since the canvas height changes with the screen and the
            // radius is a fraction of it.
            float canvasHeight = canvas->RootLayout().rect.height;
            float radius = sight->GetTargetSigntRadiusNormalizedByHeight(canvasHeight);
            engine::Vector2 corners[4];
            sight->baseImage->GetComponent<engine::RectTransform>()->GetScreenCorners(corners);
            // Corners 0 and 1 are the lower and upper ends of one side, so half their distance is
            // the radius in screen pixels.
            float drawnRadius = (corners[1].y - corners[0].y) * 0.5f;
            EXPECT_NEAR(radius, drawnRadius / screen.y, 1e-5f)
                << scale << " on " << screen.x << "x" << screen.y;
            // The same radius in canvas units: 150 at scale 1, 300 at scale 2, over the canvas
            // height.
            EXPECT_NEAR(radius, 150 * scale / canvasHeight, 1e-6f);
        }
    }
    // A canvas without height gives 0 instead of a division by zero.
    EXPECT_EQ(sight->GetTargetSigntRadiusNormalizedByHeight(0), 0);
}

TEST_F(Sight, AReticleWithoutMaterialGetsTheReticleShaderAndALoggedError) {
    // Must exist before ManualStart, where the error is logged.
    engine::LogCapture log;
    sight->baseImage->material.Set(nullptr);
    sight->ManualStart(1);
    EXPECT_TRUE(log.Contains("TargetSight: baseImage has no material"));
    ASSERT_TRUE(sight->baseImage->material);
    EXPECT_EQ(sight->baseImage->material->ShaderName(), "reticle");
}

// --- level-complete banner ---

class Banner : public Widgets {
protected:
    Banner() {
        Node* n = Add("LevelComplete");
        banner = n->AddComponent<Orvell::HyperCasual::LevelComplete>();
        banner->back = Add("Back", n)->AddComponent<engine::UiImage>();
        banner->main = Add("Main", n)->AddComponent<engine::UiImage>();
        // Off, so that the banner moves in ManualUpdate alone and the tests choose each step.
        banner->autoUpdate = false;
    }
    float MainScale() const { return banner->main->node().LocalScale().x; }
    float BackScale() const { return banner->back->node().LocalScale().x; }
    Orvell::HyperCasual::LevelComplete* banner = nullptr;
};

TEST_F(Banner, AnimatedVersionPopsInWhileTheGlowGrowsAndFades) {
    // A faded start value, so that the check for 1 after Show sees a real reset.
    banner->back->color = {1, 1, 1, 0.2f};
    banner->Show();
    EXPECT_TRUE(banner->main->enabled && banner->back->enabled);
    EXPECT_EQ(MainScale(), 0);
    EXPECT_EQ(BackScale(), 0);
    EXPECT_EQ(banner->back->color.a, 1);

    const float dt = 1.0f / 60;
    float main = 0, back = 0, alpha = 1;
    for (int frame = 0; frame < 30; ++frame) {
        banner->ManualUpdate(dt);
        // The expected values follow the same easing: each step covers 1 - exp(-speed * dt) of the
        // gap. The first frame gives main about 0.234, back 0.218 and alpha 0.936.
        main += (1 - main) * (1 - std::exp(-16 * dt));
        back += (1.2f - back) * (1 - std::exp(-12 * dt));
        alpha -= alpha * (1 - std::exp(-4 * dt));
        ASSERT_NEAR(MainScale(), main, 1e-5f) << frame;
        ASSERT_NEAR(BackScale(), back, 1e-5f) << frame;
        ASSERT_NEAR(banner->back->color.a, alpha, 1e-5f) << frame;
    }
    // After 30 frames, or 0.5 s, the values are about 0.9997, 1.197 and 0.135.
    EXPECT_GT(MainScale(), 0.99f);
    EXPECT_GT(BackScale(), 1.15f);  // the glow grows past the banner
    EXPECT_LT(banner->back->color.a, 0.2f);

    banner->Hide();
    EXPECT_FALSE(banner->main->enabled || banner->back->enabled);
    banner->ManualUpdate(dt);  // hidden: nothing moves
    EXPECT_GT(MainScale(), 0.99f);
}

TEST_F(Banner, StillVersionShowsAtFullSizeWithoutGlow) {
    banner->SetEnableAnimation(false);
    // A wrong scale set beforehand shows that Show restores full size itself; no later step would
    // do so in the still version.
    banner->main->node().SetLocalScale({0.3f, 0.3f, 1});
    banner->Show();
    EXPECT_TRUE(banner->main->enabled);
    EXPECT_FALSE(banner->back->enabled);
    EXPECT_EQ(MainScale(), 1);
    banner->ManualUpdate(0.5f);
    EXPECT_EQ(MainScale(), 1);
}

TEST_F(Banner, AutoUpdateStepsItselfEachFrameAndStartsHidden) {
    banner->autoUpdate = true;
    // Switched on first, so that the check below sees Start turn it off.
    banner->main->enabled = true;
    manager.Update();  // first frame: Start hides it
    EXPECT_FALSE(banner->main->enabled);
    banner->Show();
    // The banner takes its step from the global time here, so it is set by hand: one step of 0.05
    // s gives 1 - exp(-0.8), about 0.55.
    engine::Time::State().deltaTime = 0.05f;
    manager.Update();
    // The time state is shared by the whole process and must not reach the next test.
    engine::Time::Reset();
    EXPECT_NEAR(MainScale(), 1 - std::exp(-16 * 0.05f), 1e-5f);
}

}  // namespace
