// The showroom scene as shipped: showings per mode, the carousel under drags and taps, purchases
// through its real buttons, and the freeze while an advertisement plays.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "engine/physics/Rigidbody.h"
#include "game/combat/Bullet.h"
#include "tests/game/ui/ShowroomHarness.h"

using namespace showroom_test;
using Item = SaveData::CannonLevels::Item;

namespace {

// --- the upgrade budget and its caption ---

TEST(ShowroomBudget, BuysTheCheapestStepsFirstUntilTheNextWouldExceedTheBudget) {
    // The capture has to exist before the first calculation, since the checks below look at what
    // those calls log.
    engine::LogCapture log;
    auto table = LevelTable::Parse(TableJson());
    auto price = [&](const char* name, int level) { return table->GetCannonUpgradePrice(name, level); };
    // The price at a level is the cost of the step up from it. The CannonTwin row is written with
    // these same prices, so it relies on both cannons costing the same for these levels.
    const double p0 = price("CannonDefault", 0), p1 = price("CannonDefault", 1),
                 p2 = price("CannonDefault", 2);
    // The rows only make sense if the second step costs more than the first; with equal prices the
    // order of purchases would be different.
    ASSERT_LT(p0, p1);
    struct Case {
        const char* what;
        const char* cannon;
        Levels from;
        double budget;
        Levels to;
        double total;
    } cases[] = {
        {"below the cheapest step", "CannonDefault", {}, p0 - 1, {}, 0},
        {"one step: reload wins the tie", "CannonDefault", {}, p0, {1, 0, 0, 0}, p0},
        {"every item once, guide before blast", "CannonDefault", {}, 4 * p0, {1, 1, 1, 1}, 4 * p0},
        {"cheaper items catch up first",
         "CannonDefault",
         {2, 0, 0, 0},
         3 * p0 + p1 - 1,
         {2, 1, 1, 1},
         3 * p0},
        {"a raised item waits for the others",
         "CannonDefault",
         {1, 0, 0, 0},
         3 * p0 + p1,
         {2, 1, 1, 1},
         3 * p0 + p1},
        {"no guide and no blast: two items",
         "CannonTwin",
         {},
         2 * p0 + 2 * p1 + p2 - 1,
         {2, 2, 0, 0},
         2 * p0 + 2 * p1},
    };
    // Take levels {2, 0, 0, 0} with a budget of 3 * p0 + p1 - 1. The three items at 0 are
    // cheapest, so each rises once for p0. The next step costs p1 and only p1 - 1 is left, so
    // buying stops at {2, 1, 1, 1} with 3 * p0 spent.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from -1 shows that the function writes the total itself, even when nothing can
        // be bought.
        double total = -1;
        Levels to = SettingsScene012::CalcUpgradableLevels(total, c.from, c.cannon, *table, c.budget);
        EXPECT_EQ(to, c.to) << to.ToString();
        EXPECT_DOUBLE_EQ(total, c.total);
    }
    EXPECT_FALSE(log.Contains(engine::LogType::Exception, "not found"));

    double total = -1;
    // A cannon missing from the table keeps its levels and costs nothing however large the budget
    // is; the problem shows only as a logged exception.
    Levels to = SettingsScene012::CalcUpgradableLevels(total, {1, 2, 3, 4}, "CannonNobody", *table, 1e12);
    EXPECT_EQ(to, Levels(1, 2, 3, 4));
    EXPECT_EQ(total, 0);
    EXPECT_TRUE(
        log.Contains(engine::LogType::Exception, "CannonName=CannonNobody is not found in levelTable"));
}

TEST(ShowroomBudget, FreeStepsStopAtTheRecordsLevelCap) {
    auto table = LevelTable::Parse(
        R"({"levelNames": ["A"], "rewardedValue": 0, "cannons": [{"name": "CannonDefault", "noGuide": true, "noExplosion": true}]})");
    double total = -1;
    // This table gives no upgrade prices, so steps cost nothing and the budget of 100 never runs
    // out. Only the level cap can end the buying.
    Levels to = SettingsScene012::CalcUpgradableLevels(total, {}, "CannonDefault", *table, 100);
    EXPECT_EQ(to.Reload(), SaveData::MaxCannonLevel);
    EXPECT_EQ(total, 0);
}

TEST(ShowroomCaption, ListsOnlyTheItemsThatRise) {
    // Stored levels count from 0 and the caption from 1, so a stored rise from 0 to 2 reads 1 to
    // 3. An item whose level stays the same gets no line, and no rise at all gives an empty
    // string.
    struct Case {
        Levels from, to;
        const char* text;
    } cases[] = {
        {{}, {}, ""},
        {{1, 2, 3, 4}, {1, 2, 3, 4}, ""},
        {{0, 0, 0, 0}, {1, 0, 0, 0}, "Reload Lv 1 \u2192 2\n"},
        // Stored order is reload, speed, explosion, guide; shown order is reload, speed, guide, blast.
        {{0, 1, 2, 3},
         {2, 3, 4, 5},
         "Reload Lv 1 \u2192 3\nSpeed Lv  2 \u2192 4\nGuide Lv  4 \u2192 6\nBlast Lv  3 \u2192 5\n"},
        {{5, 5, 5, 5}, {5, 5, 6, 5}, "Blast Lv  6 \u2192 7\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(SettingsScene012::UpgradeContentText(c.from, c.to), c.text);
}

// --- showings ---

TEST_F(Showroom, EveryModeShowsItsEntriesCaptionAndAcceptButton) {
    save.cannons.push_back(Record("CannonHeavy", false));
    const double heavyPrice = table->GetCannonPrice("CannonHeavy");
    struct Case {
        Mode mode;
        const char* cannon;
        int entries;
        int active;
        const char* caption;  // null: none
        bool accept;
        const char* acceptText;
        bool tinted;
    } cases[] = {
        {Mode::Settings, "", 3, 0, nullptr, false, nullptr, false},
        {Mode::Unveil, "CannonHeavy", 1, 0, "UnveilText", true, nullptr, true},
        {Mode::Unlock, "CannonTwin", 1, 0, "UnlockText", true, "USE!", false},
        {Mode::Upgrade, "CannonTwin", 2, 1, "UpgradeText", true, nullptr, false},
        {Mode::DoubleCannon, "", 1, 0, "DoubleCannonText", true, nullptr, false},
    };
    // One scene object serves all the modes in turn, so each pass also shows that the previous
    // showing left nothing behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // The levels and the price of 300 describe an upgrade offer, and the Upgrade checks below
        // expect them back. Unveil is given the same 300 but must ask the table's price.
        Show(c.mode, c.cannon, Levels(1, 1, 0, 0), 300, false);
        Frames(2);
        ASSERT_TRUE(scene->Visible());
        EXPECT_EQ(scene->EntryCount(), c.entries);
        EXPECT_EQ(scene->ActivePlayerIndex(), c.active);
        // The carousel moves the row of cannons, not the view, so centring entry 1 means an offset
        // of minus one interval.
        EXPECT_NEAR(scene->CarouselX(), -scene->cannonInterval * static_cast<float>(c.active), 1e-3f);
        for (const char* caption : {"UnveilText", "UnlockText", "UpgradeText", "DoubleCannonText"})
            EXPECT_EQ(Ui("UI/" + std::string(caption))->ActiveSelf(),
                      c.caption && std::string(caption) == c.caption)
                << caption;
        EXPECT_EQ(scene->acceptButton->Visible(), c.accept);
        if (c.acceptText) {
            EXPECT_EQ(scene->acceptButton->buyPriceText->text, c.acceptText);
        }
        EXPECT_EQ(scene->backgroundImage->color.a, c.tinted ? 0.5f : 0.0f);
        if (c.mode == Mode::Unveil) {
            EXPECT_DOUBLE_EQ(scene->acceptButton->Price(), heavyPrice);
        }
        if (c.mode == Mode::Upgrade) {
            EXPECT_DOUBLE_EQ(scene->acceptButton->Price(), 300);
            EXPECT_EQ(scene->upgradeContentText->text, "Reload Lv 1 \u2192 2\nSpeed Lv  1 \u2192 2\n");
        }
        if (c.mode == Mode::DoubleCannon) {
            EXPECT_EQ(scene->ActivePlayer()->CannonName(), "Cannon2x");
        }
        // The settings panel and selector belong to Settings mode alone.
        EXPECT_EQ(scene->levelController->node().ActiveSelf(), c.mode == Mode::Settings);
        EXPECT_EQ(scene->cannonLevelsView->Visible(), c.mode == Mode::Settings);
        Tap({540, 1000});  // above the accept button: the centred shooter or empty space, both close
        ASSERT_TRUE(UntilClosed());
        EXPECT_FALSE(scene->Visible());
        EXPECT_EQ(scene->EntryCount(), 0);
    }
}

TEST_F(Showroom, UpgradeModeWithNothingToGainShowsAnEmptyCaption) {
    // The offer equals the recorded levels, so no item rises. The caption node must still be
    // active, with empty text.
    save.cannons[0].levels = Levels(2, 1, 0, 3);
    Show(Mode::Upgrade, "CannonDefault", save.cannons[0].levels, 0, false);
    Frames(1);
    EXPECT_TRUE(scene->upgradeContentText->node().ActiveSelf());
    EXPECT_EQ(scene->upgradeContentText->text, "");
}

// --- the carousel ---

TEST_F(Showroom, OneCannonBoundsTheCarouselHalfAnIntervalEachWayAndBouncesBackATenth) {
    save.cannons = {Record("CannonDefault", true)};
    // The declared defaults: little damping, a weak spring, and a plain strong follow.
    float drag = scene->moveDrag, adjust = scene->activeAdjust;
    const Orvell::PidSettings pid = scene->movePid;
    scene->moveDrag = 1;
    scene->activeAdjust = 1;
    scene->movePid = Orvell::PidSettings(100, 0, 0);
    Show(Mode::Settings);
    Frames(1);
    const float interval = scene->cannonInterval;
    // The single cannon rests at 0, so the limits lie half an interval to either side of it.
    EXPECT_FLOAT_EQ(scene->MoveMin(), -0.5f * interval);
    EXPECT_FLOAT_EQ(scene->MoveMax(), 0.5f * interval);

    for (float direction : {1.0f, -1.0f}) {
        SCOPED_TRACE(direction);
        const float bound = direction > 0 ? scene->MoveMax() : scene->MoveMin();
        engine::Vector2 from{540, 700}, to{540 + direction * 500, 700};
        // The finger stays down after the drag, so the carousel keeps being pulled towards the end
        // while the loop watches it step by step.
        DragAndHold(from, to, 5);
        bool bounced = false;
        for (int i = 0; i < 200 && !bounced; ++i) {
            // Position and velocity are read before the frame because the step overwrites both,
            // and the prediction needs the values it started from. It also assumes one fixed step
            // per frame.
            const float x = scene->CarouselX(), v = scene->MoveVelocity(),
                        dt = engine::Time::fixedDeltaTime();
            // The step's own velocity, as the carousel computes it before it meets the end.
            const float a = scene->activeAdjust * (0 - x) + 100 * (bound - x);
            const float vNew = a * dt + v * (1 - scene->moveDrag * dt);
            Frame();
            if (x + vNew * dt > scene->MoveMax() || x + vNew * dt < scene->MoveMin()) {
                bounced = true;
                // On overshoot the position is set to the limit and a tenth of the step's velocity
                // is turned back, so 2 becomes -0.2. The check that the speed exceeds 0.1 keeps a
                // carousel that merely creeps to the end from passing.
                EXPECT_FLOAT_EQ(scene->CarouselX(), bound);
                EXPECT_NEAR(scene->MoveVelocity(), -0.1f * vNew, 1e-4f);
                EXPECT_GT(std::fabs(vNew), 0.1f);
            } else {
                EXPECT_GE(scene->CarouselX(), scene->MoveMin());
                EXPECT_LE(scene->CarouselX(), scene->MoveMax());
            }
        }
        EXPECT_TRUE(bounced);
        Release(to);
        // The swaps bring the scene's own damping and spring in for the settling, then put the
        // weak test values back for the other direction.
        std::swap(scene->moveDrag, drag);
        std::swap(scene->activeAdjust, adjust);
        Frames(150);
        EXPECT_NEAR(scene->CarouselX(), 0, 0.02f);  // the scene's spring settles it back on the cannon
        std::swap(scene->moveDrag, drag);
        std::swap(scene->activeAdjust, adjust);
    }
    scene->movePid = pid;
}

TEST_F(Showroom, ATapOnANeighbourScrollsToItAndATapOnTheCentredCannonCloses) {
    Show(Mode::Settings);
    Frames(2);
    ASSERT_EQ(scene->EntryCount(), 2);
    ASSERT_EQ(scene->ActivePlayerIndex(), 0);
    // The neighbour peeks in at the right edge: tap the part of its body that is on screen.
    engine::Vector3 body = scene->Entry(1)->body->node().Position();
    engine::Vector2 neighbour = OnScreen(body - engine::Vector3(0.2f, 0, 0));
    // The tap must fall inside the 1080 pixel wide screen, or it would prove nothing about the
    // neighbour.
    ASSERT_LT(neighbour.x, 1080);
    Tap(neighbour);
    Frames(120);
    EXPECT_TRUE(ShowingRuns());
    EXPECT_EQ(scene->ActivePlayerIndex(), 1);
    EXPECT_NEAR(scene->CarouselX(), -scene->cannonInterval, 0.02f);
    // Scrolling alone changes the selection: the centred cannon is the selected one before
    // anything is closed.
    EXPECT_EQ(scene->GetSelectedCannonName(0), "CannonTwin");

    engine::Vector2 centred = OnScreen(scene->ActivePlayer()->body->node().Position());
    Tap(centred);
    ASSERT_TRUE(UntilClosed(3)) << centred.x << "," << centred.y << " closing=" << scene->Closing();
    // Without a second slot only one name counts, and asking for index 1 gives an empty string.
    EXPECT_EQ(scene->GetSelectedCannonNameCount(), 1);
    EXPECT_EQ(scene->GetSelectedCannonName(0), "CannonTwin");
    EXPECT_EQ(scene->GetSelectedCannonName(1), "");
}

TEST_F(Showroom, ADragThatStartsOnAButtonScrollsAndBuysNothing) {
    // Upgrade mode: the cannon twice, the offer's button under the upgraded one (entry 1).
    const double before = save.money;
    Show(Mode::Upgrade, "CannonDefault", Levels(1, 0, 0, 0), 10, false);
    Frames(2);
    ASSERT_TRUE(scene->acceptButton->Visible());
    ASSERT_EQ(scene->ActivePlayerIndex(), 1);
    const float start = scene->CarouselX();
    const engine::Vector2 from = Centre("UI/Accept");
    DragAndHold(from, from + engine::Vector2(600, 0), 10);
    // Entry 1 starts centred, so dragging right raises the offset towards entry 0. A quarter of an
    // interval shows that the button did not swallow the drag.
    EXPECT_GT(scene->CarouselX(), start + 0.25f * scene->cannonInterval);
    Release(from + engine::Vector2(600, 0));
    Frames(120);
    EXPECT_TRUE(ShowingRuns());
    EXPECT_EQ(scene->ActivePlayerIndex(), 0);
    // The release after a drag must not count as a tap, so the offer stays open and the money is
    // untouched.
    EXPECT_FALSE(scene->OfferAccepted());
    EXPECT_DOUBLE_EQ(save.money, before);
}

TEST_F(Showroom, ADoubleCannonOwnerCanLeaveTheSecondSlotEmpty) {
    save.doubleCannonUnlocked = save.doubleCannonUnveiled = true;
    save.additionalUsingCannonNames = {"CannonTwin"};
    Show(Mode::Settings);
    Frames(2);
    // Two cannons plus the empty entry make three. The empty one sits at index 0, which shifts the
    // cannons to 1 and 2.
    ASSERT_EQ(scene->EntryCount(), 3);
    EXPECT_EQ(scene->Entry(0), nullptr);  // the empty entry comes first
    EXPECT_EQ(scene->ActivePlayerIndex(), 1);
    ASSERT_TRUE(Ui("UI/EquipToggle")->ActiveSelf());

    TapUi("UI/EquipToggle/Right");
    Frames(2);
    EXPECT_EQ(scene->EquipIndex(), 1);
    EXPECT_EQ(scene->ActivePlayerIndex(), 2);  // the carousel jumped to the second slot's cannon
    EXPECT_NEAR(scene->CarouselX(), -2 * scene->cannonInterval, 0.02f);

    // The carousel stands at entry 2 and the empty entry is two places away, so it takes two long
    // drags to the right.
    for (int i = 0; i < 2; ++i) {
        DragAndHold({60, 900}, {1020, 900}, 10);
        Release({1020, 900});
        Frames(20);
    }
    Frames(120);
    ASSERT_EQ(scene->ActivePlayerIndex(), 0);
    EXPECT_FALSE(scene->acceptButton->Visible());
    Tap({540, 1300});
    ASSERT_TRUE(UntilClosed(3));
    // The count stays at 2 with an empty second name, which tells a slot left empty on purpose
    // from having no second slot.
    ASSERT_EQ(scene->GetSelectedCannonNameCount(), 2);
    EXPECT_EQ(scene->GetSelectedCannonName(0), "CannonDefault");
    EXPECT_EQ(scene->GetSelectedCannonName(1), "");
}

// --- purchases ---

TEST_F(Showroom, BuyingAnUnveiledCannonWithMoneyUnlocksItAndSavesBothAtOnce) {
    save.cannons.push_back(Record("CannonHeavy", false));
    const double before = save.money, price = table->GetCannonPrice("CannonHeavy");
    Show(Mode::Unveil, "CannonHeavy");
    Frames(2);
    // There is enough money for the price, so the button must offer a plain purchase and not the
    // advertisement.
    ASSERT_FALSE(scene->acceptButton->UseRewarded());
    TapUi("UI/Accept");
    ASSERT_TRUE(UntilClosed(5));
    EXPECT_TRUE(scene->OfferAccepted());
    EXPECT_TRUE(save.IsUnlockedCannon("CannonHeavy"));
    EXPECT_DOUBLE_EQ(save.money, before - price);
    EXPECT_DOUBLE_EQ(scene->MoneyDiff(), -price);
    // The stored copy is compared as well as the one in memory, so the payment has to be saved by
    // the time the scene closes.
    EXPECT_DOUBLE_EQ(StoredMoney(), before - price);
}

TEST_F(Showroom, AFailedUnlockGivesThePriceBack) {
    // The offered cannon has no record: nothing can be unlocked, so nothing may be paid.
    const double before = save.money;
    Show(Mode::Unveil, "CannonRapid");
    Frames(2);
    ASSERT_TRUE(scene->acceptButton->Visible());
    ASSERT_FALSE(scene->acceptButton->UseRewarded());
    TapUi("UI/Accept");
    ASSERT_TRUE(UntilClosed(5));
    EXPECT_TRUE(log.Contains(engine::LogType::Exception, "SettingsScene012.CoShow: already unlocked"));
    EXPECT_FALSE(save.IsUnlockedCannon("CannonRapid"));
    EXPECT_DOUBLE_EQ(save.money, before);
    // The difference is net: the price taken and the price returned cancel out, so the caller sees
    // no change of money.
    EXPECT_DOUBLE_EQ(scene->MoneyDiff(), 0);
}

TEST_F(Showroom, ARewardedPurchaseBuysOnlyWhenTheAdvertisementIsWatchedToTheEnd) {
    for (bool watched : {false, true}) {
        SCOPED_TRACE(watched);
        // The records are rebuilt in each pass, so the cannon is locked again whatever the
        // previous pass did.
        save.cannons = {Record("CannonDefault", true), Record("CannonHeavy", false)};
        save.money = 10;  // below the price: the rewarded face
        ads.watchToEnd = watched;
        Show(Mode::Unveil, "CannonHeavy");
        Frames(2);
        ASSERT_TRUE(scene->acceptButton->UseRewarded());
        TapUi("UI/Accept");
        Frames(12);
        EXPECT_EQ(ShowingRuns(), !watched);  // a declined offer leaves the scene open
        EXPECT_EQ(scene->OfferAccepted(), watched);
        EXPECT_EQ(save.IsUnlockedCannon("CannonHeavy"), watched);
        // The advertisement replaces the price, so the 10 stays whether it was watched or
        // declined.
        EXPECT_DOUBLE_EQ(save.money, 10);
        EXPECT_DOUBLE_EQ(scene->MoneyDiff(), 0);
        if (!watched) {
            Tap({540, 1300});
            ASSERT_TRUE(UntilClosed(3));
        }
    }
}

TEST_F(Showroom, UpgradesBoughtInTheSettingsPanelAndInAnOfferRaiseTheRecord) {
    save.cannons[0].levels = Levels(0, 0, 0, 0);
    const double before = save.money, p0 = table->GetCannonUpgradePrice("CannonDefault", 0);
    Show(Mode::Settings);
    Frames(2);
    ASSERT_TRUE(scene->cannonLevelsView->Visible());
    TapUi("UI/UpgradePanel/Speed/Button");
    Frames(3);
    EXPECT_EQ(save.GetCannonLevels("CannonDefault")->Speed(), 1);
    EXPECT_DOUBLE_EQ(save.money, before - p0);
    EXPECT_DOUBLE_EQ(StoredMoney(), before - p0);
    // The button shows the stored level plus one, so a stored 1 reads as 2, and it must refresh
    // while the panel is open.
    EXPECT_EQ(scene->cannonLevelsView->speed->Button()->levelText->text, "2");
    Tap({540, 1300});
    ASSERT_TRUE(UntilClosed(3));

    Show(Mode::Upgrade, "CannonDefault", Levels(2, 1, 1, 0), 777, false);
    Frames(2);
    TapUi("UI/Accept");
    ASSERT_TRUE(UntilClosed(5));
    // Accepting the offer brings the record to the offered levels in one purchase for 777, where
    // the panel raised one item by one step.
    EXPECT_EQ(*save.GetCannonLevels("CannonDefault"), Levels(2, 1, 1, 0));
    EXPECT_DOUBLE_EQ(save.money, before - p0 - 777);
    // The difference covers this showing only: the p0 spent in the panel earlier is not part of
    // it.
    EXPECT_DOUBLE_EQ(scene->MoneyDiff(), -777);
}

// --- advertisements ---

// Each opening has shooters of its own: its pool holds what they reserve, not the most any earlier
// opening's shooters did.
TEST_F(Showroom, ClosingGivesTheShootersBulletsBack) {
    auto openAndClose = [&](int reloadLevel) {
        save.cannons[0].levels = Levels(reloadLevel, 0, 0, 0);
        Show(Mode::Settings);
        Frames(2);  // every shooter has reserved
        const size_t open = scene->bulletManager->Size();
        Tap(OnScreen(scene->ActivePlayer()->body->node().Position()));
        EXPECT_TRUE(UntilClosed(3));
        return std::pair(open, scene->bulletManager->Size());
    };
    const auto [plain, plainAfter] = openAndClose(0);
    const auto [upgraded, upgradedAfter] = openAndClose(60);
    const auto [again, againAfter] = openAndClose(0);
    EXPECT_GT(plain, 0u);
    EXPECT_GT(upgraded, plain);  // faster reloading keeps more bullets in flight
    EXPECT_EQ(again, plain);
    for (size_t after : {plainAfter, upgradedAfter, againAfter}) EXPECT_EQ(after, 0u);
}

TEST_F(Showroom, AnAdvertisementPlayingFreezesCarouselTargetBulletsAndPhysics) {
    Show(Mode::Settings);
    Frames(150);  // the shooter has fired by now
    DragAndHold({800, 900}, {300, 900}, 4);
    // The carousel must be moving and a bullet must be in flight, otherwise the frozen state would
    // look the same as an idle scene.
    ASSERT_GT(std::fabs(scene->MoveVelocity()), 0.0f);
    ASSERT_FALSE(scene->bulletManager->Actives().empty());

    // Gathers everything that should stand still into one list of floats. Bullets add three values
    // each, so a bullet fired or removed changes the length and also breaks the equality.
    auto snapshot = [&] {
        std::vector<float> s{scene->CarouselX(), scene->MoveVelocity()};
        engine::Vector3 t = scene->target->Body()->node().Position();
        s.insert(s.end(), {t.x, t.y, t.z, scene->PhysicsTime()});
        engine::Quaternion q = scene->ActivePlayer()->body->node().Rotation();
        s.insert(s.end(), {q.x, q.y, q.z, q.w});
        for (Bullet* b : scene->bulletManager->Actives()) {
            engine::Vector3 p = b->node().Position();
            s.insert(s.end(), {p.x, p.y, p.z});
        }
        return s;
    };
    ads.playing = true;
    // No frame runs between setting the flag and taking the snapshot, so the very first frame of
    // the advertisement is covered too.
    const std::vector<float> frozen = snapshot();
    Frames(30);
    // The comparison is exact on purpose: frozen means that no value changes at all, not that it
    // changes little.
    EXPECT_EQ(snapshot(), frozen);
    ads.playing = false;
    Frames(2);
    // Two frames after the advertisement something in the list must differ, which shows that the
    // scene resumes while the finger is still down.
    EXPECT_NE(snapshot(), frozen);
    Release({300, 900});
}

}  // namespace
