// The unlock and upgrade flow inside the running game (headless, no graphics) with the real
// settings scene: what is shown after a level and from the HUD's button, and what it changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/storage/Json.h"
#include "engine/storage/KeyValueStore.h"
#include "game/flow/Main.h"
#include "game/ui/SettingsScene012.h"
#include "kit/rendering/BluredScreenRenderer.h"
#include "kit/services/SystemService.h"
#include "tests/game/host/FlowHarness.h"

namespace {

using namespace flow_test;
using Mode = SettingsScene012::Mode;

// Three levels; the real cannons' names so that the player can carry them.
std::string Table(const std::string& extra, const std::string& cannons) {
    return R"({"rootPath": "Test", "levelNames": ["L0", "L1", "L2"], "moneyFactor": 0.1,
      "levelClearValue": 100, "interstitialValue": 0, "rewardedValue": 200, "cannonUpgradeLevelStep": 2)" +
           extra + R"(, "cannons": [{"name": "CannonDefault", "unveilLevel": 0, "unlockLevel": 0})" +
           cannons + "]}";
}

// A level that lasts until it is ended: the real player, and one walker too far off to matter.
std::string Level(const std::string& name) {
    return R"({"name": ")" + name + R"(", "components": [{"type": "Level"}], "children": [
      {"template": "Player/Player", "name": "Player", "position": [0, 1.2, 0]},
      {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [300, 1, 300]}]},
      {"template": "Robots/Walker", "name": "Enemy", "position": [0, 0, 80]}]})";
}

GameContent Content(const std::string& table) {
    return {table, {{"L0", Level("L0")}, {"L1", Level("L1")}, {"L2", Level("L2")}}};
}

// The game's record stored before the game starts, as the services kit keeps it.
void StoreRecord(const fs::path& dataDir, SaveData record) {
    record.version = SaveData::Version;
    engine::KeyValueStore store;
    ASSERT_TRUE(store.Open(dataDir));
    nlohmann::ordered_json services;
    services["userData"] = engine::ToJson(record);
    store.SetString(Orvell::HyperCasual::SystemService::playerPrefsSaveDataKey, services.dump());
    store.Save();
}

struct Showing {
    Mode mode;
    std::string cannon;     // the centred cannon ("" for none)
    bool rewarded = false;  // the offer is paid by a rewarded advertisement
    bool operator==(const Showing&) const = default;
    friend void PrintTo(const Showing& s, std::ostream* os) {
        *os << "{mode " << static_cast<int>(s.mode) << ", '" << s.cannon << "'"
            << (s.rewarded ? ", rewarded}" : "}");
    }
};

// Steps the game and answers every showing of the settings scene: accepts the offer when asked
// to, else taps empty space (which closes it). Watches the blurred captures and the game view.
class Showroom {
public:
    explicit Showroom(FlowHarness& game) : game_(game) {}

    std::vector<Showing> shown;
    std::vector<double> moneyAtShowing;
    std::vector<double> prices;       // of the accept button as each showing opened
    std::vector<std::string> accept;  // cannons whose offer is taken
    int captures = 0;                 // blurred stills taken
    int viewRestores = 0;             // times the game's cameras came back on
    bool cameraOnDuringShowing = false;

    // Runs frames until done() holds, answering what comes up meanwhile.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 3000) {
        return game_.RunUntil(
            [&] {
                Watch();
                return done();
            },
            maxFrames);
    }

private:
    void Watch() {
        Main& main = game_.main();
        if (auto* blur = main.bluredScreenRenderer.Get()) {
            bool grabbing = blur->grabPassCamera && blur->grabPassCamera->enabled;
            if (grabbing && !grabbing_) ++captures;
            grabbing_ = grabbing;
        }
        bool cameraOn = main.upperCamera && main.upperCamera->enabled;
        if (cameraOn && !cameraOn_) ++viewRestores;
        cameraOn_ = cameraOn;

        SettingsScene012* scene = main.GetSettingsScene();
        if (!scene || !scene->Visible()) {
            answered_ = false;
            return;
        }
        // One showing can close and the next open within a frame: each has shooters of its own.
        DummyPlayer* active = scene->ActivePlayer();
        if (answered_ && answeredPlayer_ == active) return;
        if (cameraOn) cameraOnDuringShowing = true;
        std::string name = active ? active->CannonName() : "";
        bool rewarded =
            scene->acceptButton && scene->acceptButton->Visible() && scene->acceptButton->UseRewarded();
        shown.push_back({scene->GetMode(), name, rewarded});
        moneyAtShowing.push_back(main.GetSaveData().money);
        prices.push_back(scene->acceptButton ? scene->acceptButton->Price() : 0);
        engine::PointerEventData e;
        if (std::find(accept.begin(), accept.end(), name) != accept.end() && scene->acceptButton) {
            scene->acceptButton->OnPointerClick(e);
        } else {
            e.position = {2, 2};  // a corner: no cannon there
            scene->OnPointerDown(e);
            scene->OnPointerUp(e);
        }
        answered_ = true;
        answeredPlayer_ = active;
    }

    FlowHarness& game_;
    bool grabbing_ = false;
    bool cameraOn_ = true;
    bool answered_ = false;
    DummyPlayer* answeredPlayer_ = nullptr;
};

// Moves progress to level 1 through a requested move, so that the cannons of level 1 are new
// when that level ends.
void ReachLevelOne(FlowHarness& game, Showroom& room) {
    ASSERT_TRUE(room.RunUntil([&] { return game.main().CurrentLevel() != nullptr; }));
    game.main().RequestLevelMove(1);
    ASSERT_TRUE(room.RunUntil([&] { return game.main().LevelEndCount() >= 1; }));
    ASSERT_TRUE(
        room.RunUntil([&] { return game.main().CurrentLevel() && !game.main().CurrentLevel()->End(); }));
    ASSERT_EQ(game.save().levelIndex, 1);
}

const char* kNewCannons = R"(,
    {"name": "CannonRapid", "unveilLevel": 0, "unlockLevel": 1},
    {"name": "CannonTwin", "unveilLevel": 0, "unlockLevel": 1},
    {"name": "CannonHeavy", "unveilLevel": 1, "unlockLevel": 9})";

TEST(SettingsFlow, NewCannonsAreShownInARowOnlyForTheirSceneVersion) {
    struct Case {
        const char* version;
        std::vector<Showing> shown;
    } cases[] = {
        // Unlocks first. Money is off, so the cannon not yet unlocked is offered for an advertisement.
        {"13",
         {{Mode::Unlock, "CannonRapid"}, {Mode::Unlock, "CannonTwin"}, {Mode::Unveil, "CannonHeavy", true}}},
        {"12", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("NewItemScene ") + c.version);
        TempDir data;
        FlowHarness game(Content(Table("", kNewCannons)), data.Path(), {{"NewItemScene", c.version}});
        Showroom room(game);
        ReachLevelOne(game, room);
        EXPECT_TRUE(room.shown.empty());

        game.main().CurrentLevel()->ForceClear();
        ASSERT_TRUE(room.RunUntil([&] { return game.main().LevelEndCount() >= 2; }));
        EXPECT_EQ(room.shown, c.shown);
        // One still for the whole row, and the game view stays dark until the row is over.
        EXPECT_EQ(room.captures, c.shown.empty() ? 0 : 1);
        EXPECT_FALSE(room.cameraOnDuringShowing);
        EXPECT_EQ(room.viewRestores, c.shown.empty() ? 0 : 1);
        EXPECT_TRUE(game.main().upperCamera->enabled);
        EXPECT_TRUE(game.main().mainUi->node().ActiveSelf());

        // Either way the record knows the new cannons; nothing was taken, so slot 0 is unchanged.
        EXPECT_TRUE(game.save().IsUnlockedCannon("CannonRapid"));
        EXPECT_TRUE(game.save().IsUnlockedCannon("CannonTwin"));
        EXPECT_TRUE(game.save().IsUnveiledCannon("CannonHeavy"));
        EXPECT_FALSE(game.save().IsUnlockedCannon("CannonHeavy"));
        EXPECT_EQ(game.save().GetUsingCannonName(0), "CannonDefault");
    }
}

TEST(SettingsFlow, TakingAnUnlockedCannonEquipsItAtOnce) {
    TempDir data;
    FlowHarness game(Content(Table("", kNewCannons)), data.Path());
    Showroom room(game);
    room.accept = {"CannonTwin"};
    ReachLevelOne(game, room);
    game.main().CurrentLevel()->ForceClear();
    ASSERT_TRUE(room.RunUntil([&] { return game.main().LevelEndCount() >= 2; }));
    EXPECT_EQ(room.shown.size(), 3u);
    EXPECT_EQ(game.save().GetUsingCannonName(0), "CannonTwin");
    // The next level starts with it too.
    ASSERT_TRUE(
        room.RunUntil([&] { return game.main().CurrentLevel() && !game.main().CurrentLevel()->End(); }));
    EXPECT_EQ(game.main().CurrentLevel()->GetPlayer()->CannonNames().at(0), "CannonTwin");
}

// Upgrades are offered after a level when the table asks for them; one advertisement is worth
// 200 at progress 0, and the first reload step costs 200.
const char* kUpgradeTable = R"(, "moneyEnabled": true, "upgradeDialog": true)";

SaveData DoubleCannonRecord(const std::string& secondSlot) {
    SaveData s;
    s.cannons.push_back({"CannonDefault", true, true, {}});
    s.cannons.push_back({"CannonTwin", true, true, {}});
    s.usingCannonName = "CannonDefault";
    s.additionalUsingCannonNames = {secondSlot};
    s.doubleCannonUnlocked = s.doubleCannonUnveiled = true;
    return s;
}

TEST(SettingsFlow, EachEquippedSlotGetsOneUpgradeOfferAndAnEmptySlotNone) {
    // The first slot's refused advertisement raises the bar past what one covers, so the second
    // slot's offer is paid with money.
    struct Case {
        const char* secondSlot;
        std::vector<Showing> shown;
    } cases[] = {
        {"", {{Mode::Upgrade, "CannonDefault", true}}},
        {"CannonTwin", {{Mode::Upgrade, "CannonDefault", true}, {Mode::Upgrade, "CannonTwin", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("second slot '") + c.secondSlot + "'");
        TempDir data;
        SaveData record = DoubleCannonRecord(c.secondSlot);
        record.money = 1000;
        StoreRecord(data.Path(), record);
        FlowHarness game(
            Content(Table(kUpgradeTable, R"(, {"name": "CannonTwin", "unveilLevel": 0, "unlockLevel": 0})")),
            data.Path());
        Showroom room(game);
        ASSERT_TRUE(room.RunUntil([&] { return game.main().CurrentLevel() != nullptr; }));
        game.main().CurrentLevel()->ForceClear();
        ASSERT_TRUE(room.RunUntil([&] { return game.main().LevelEndCount() >= 1; }));
        EXPECT_EQ(room.shown, c.shown);
        EXPECT_EQ(room.captures, 1);
        EXPECT_EQ(room.viewRestores, 1);
    }
}

TEST(SettingsFlow, RefusedUpgradesRaiseTheirBarAndShrinkTheMoneyShare) {
    TempDir data;
    StoreRecord(data.Path(), DoubleCannonRecord(""));
    FlowHarness game(Content(Table(kUpgradeTable, "")), data.Path());
    Showroom room(game);
    ASSERT_TRUE(room.RunUntil([&] { return game.main().CurrentLevel() != nullptr; }));
    game.main().CurrentLevel()->ForceClear();
    ASSERT_TRUE(room.RunUntil([&] { return game.main().LevelEndCount() >= 1; }));
    // One advertisement (200 at level 0) buys the first reload step, 200.
    ASSERT_EQ(room.shown, (std::vector<Showing>{{Mode::Upgrade, "CannonDefault", true}}));
    EXPECT_DOUBLE_EQ(room.prices[0], 200);
    // Refused: no money and no levels changed, and the next rewarded offer must cost over 250.
    EXPECT_DOUBLE_EQ(game.save().money, room.moneyAtShowing[0]);
    EXPECT_EQ(*game.save().GetCannonLevels("CannonDefault"), SaveData::CannonLevels{});
    EXPECT_DOUBLE_EQ(game.save().upgradePriceMinRewarded, 250);
    EXPECT_DOUBLE_EQ(game.save().upgradePriceMinMoney, 0);
    EXPECT_DOUBLE_EQ(game.save().upgradePriceMoneyRatio, 1);

    // At level 1 an advertisement covers 220: one step of 200 is not over 250, so the balance
    // pays instead; refusing that sets the money bar to its price and takes a quarter off the share.
    ASSERT_TRUE(
        room.RunUntil([&] { return game.main().CurrentLevel() && !game.main().CurrentLevel()->End(); }));
    game.main().CurrentLevel()->ForceClear();
    ASSERT_TRUE(room.RunUntil([&] { return game.main().LevelEndCount() >= 2; }));
    ASSERT_EQ(room.shown.size(), 2u);
    EXPECT_EQ(room.shown[1], (Showing{Mode::Upgrade, "CannonDefault", false}));
    EXPECT_GT(room.prices[1], 0);
    EXPECT_LE(room.prices[1], room.moneyAtShowing[1]);
    EXPECT_DOUBLE_EQ(game.save().upgradePriceMinRewarded, 250);
    EXPECT_DOUBLE_EQ(game.save().upgradePriceMinMoney, room.prices[1]);
    EXPECT_DOUBLE_EQ(game.save().upgradePriceMoneyRatio, 0.75);
}

TEST(SettingsFlow, AnEarlierLevelChosenFromTheHudEndsThisOneAtOnceWithoutClearMoney) {
    TempDir data;
    SaveData record;
    record.cannons.push_back({"CannonDefault", true, true, {}});
    record.levelIndex = record.temporaryLevelIndex = 2;
    StoreRecord(data.Path(), record);
    FlowHarness game(Content(Table(R"(, "moneyEnabled": true)", "")), data.Path(), {{"LevelMove", "19"}});
    Showroom room(game);
    ASSERT_TRUE(
        room.RunUntil([&] { return game.main().CurrentLevel() && !game.main().CurrentLevel()->End(); }));
    ASSERT_EQ(game.main().CurrentLevel()->GetNode()->name, "L2");
    const double money = game.save().money;

    // The scene opens from the button; the level selector steps back once, then a tap closes it.
    game.main().mainUi->settingsButton->button->Press();
    ASSERT_TRUE(room.RunUntil([&] {
        SettingsScene012* s = game.main().GetSettingsScene();
        return s && s->Visible();
    }));
    SettingsScene012& scene = *game.main().GetSettingsScene();
    EXPECT_EQ(scene.GetMode(), Mode::Settings);
    EXPECT_FALSE(game.main().upperCamera->enabled);
    EXPECT_FALSE(game.main().mainUi->node().ActiveSelf());
    scene.levelController->OnPrev();
    ASSERT_TRUE(room.RunUntil([&] { return game.main().LevelEndCount() >= 1; }, 120));
    EXPECT_EQ(room.shown, (std::vector<Showing>{{Mode::Settings, "CannonDefault"}}));

    ASSERT_TRUE(
        room.RunUntil([&] { return game.main().CurrentLevel() && !game.main().CurrentLevel()->End(); }));
    EXPECT_EQ(game.main().CurrentLevel()->GetNode()->name, "L1");
    EXPECT_EQ(game.save().temporaryLevelIndex, 1);
    EXPECT_EQ(game.save().levelIndex, 2);
    EXPECT_DOUBLE_EQ(game.save().money, money);
    EXPECT_EQ(game.main().ClearedCount(), 0);
    EXPECT_TRUE(game.main().upperCamera->enabled);
}

}  // namespace
