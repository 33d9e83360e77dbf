#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/ParticleEffect.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Template.h"
#include "game/combat/BulletManager.h"
#include "game/combat/Cannon.h"
#include "game/combat/Level.h"
#include "game/rules/LevelTable.h"
#include "tests/game/robots/RobotScene.h"

namespace {

struct Sound {
    std::string name;
    float volume, pitch;
    bool stopSame;
};

class RecordingOwner : public ILevelOwner {
public:
    void OnEnemyDie(Enemy&) override { ++deaths; }
    bool SoundOn() const override { return soundOn; }
    void PlaySe(const std::string& name, float volume, bool, bool stopSame, float pitch, float) override {
        sounds.push_back({name, volume, pitch, stopSame});
    }
    int deaths = 0;
    bool soundOn = false;
    std::vector<Sound> sounds;
};

class LevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetConsoleEcho(false);
        engine::Time::Reset();
    }
    void TearDown() override { engine::Log::SetConsoleEcho(true); }

    // A level node with a player, the given number of shipped walkers and robots with no parts.
    Level* Make(int enemies, int broken = 0) {
        engine::Node* root = scene->CreateNode("Level");
        Level* level = root->AddComponent<Level>();
        root->AddChild("Player")->AddComponent<Player>();
        for (int i = 0; i < enemies; ++i) walker->Instantiate(root)->SetLocalPosition({0, 0, 8.0f + 2 * i});
        for (int i = 0; i < broken; ++i) root->AddChild("Broken")->AddComponent<Enemy>();
        return level;
    }
    void Start(Level* level, std::shared_ptr<engine::Template> hit = nullptr) {
        level->ManualStart(&owner, hit, nullptr, {"CannonDefault"}, {nullptr}, 1.5f, 10);
    }

    robots_test::Content content;
    std::shared_ptr<engine::Template> walker = content.Load("Robots/Walker");
    engine::SceneManager manager;
    engine::Scene* scene = manager.CreateScene("Main");
    RecordingOwner owner;
};

TEST_F(LevelTest, NoEnemiesClearsOnTheFirstFrameUnlessThePlayerIsDead) {
    Level* level = Make(0);
    Start(level);
    EXPECT_FALSE(level->End());
    level->ManualUpdate(0.016f);
    EXPECT_TRUE(level->Cleared());
    EXPECT_TRUE(level->End());

    Level* other = Make(0);
    Start(other);
    other->GetPlayer()->Kill();
    other->ManualUpdate(0.016f);
    EXPECT_TRUE(other->Failed());
    EXPECT_FALSE(other->Cleared());
}

TEST_F(LevelTest, ClearsOnlyOnceEveryEnemyIsDeadAndStaysCleared) {
    Level* level = Make(2);
    Start(level);
    ASSERT_EQ(level->Enemies().size(), 2u);
    EXPECT_NE(level->BulletRoot(), nullptr);
    EXPECT_EQ(level->BulletRoot()->Parent(), level->GetNode());
    level->Enemies()[0]->Die();
    level->ManualUpdate(0.016f);
    EXPECT_FALSE(level->Cleared());
    level->Enemies()[1]->Die();
    level->Enemies()[1]->Die();  // a second death pays nothing
    EXPECT_EQ(owner.deaths, 2);
    level->ManualUpdate(0.016f);
    EXPECT_TRUE(level->Cleared());
    level->GetPlayer()->Kill();
    level->ManualUpdate(0.016f);
    EXPECT_TRUE(level->Cleared());  // never reset
    EXPECT_TRUE(level->Failed());
}

TEST_F(LevelTest, ABrokenRobotIsLeftOutAndTheLevelPlaysOnWithoutIt) {
    engine::LogCapture log;
    Level* level = Make(1, 1);
    Start(level);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "Level/Broken: Enemy.hips is not set"));
    level->ManualUpdate(0.016f);
    EXPECT_FALSE(level->Cleared());
    level->Enemies()[0]->Die();
    level->ManualUpdate(0.016f);
    EXPECT_TRUE(level->Cleared());
    EXPECT_EQ(owner.deaths, 1) << "a robot left out pays nothing";
}

TEST_F(LevelTest, ForceClearKillsEveryEnemyOnce) {
    Level* level = Make(2);
    Start(level);
    level->Enemies()[0]->Die();
    level->ForceClear();
    EXPECT_EQ(owner.deaths, 2);
    EXPECT_TRUE(level->ForceCleared());
    level->ManualUpdate(0.016f);
    EXPECT_TRUE(level->Cleared());
}

TEST_F(LevelTest, EffectsPlayPooledParticlesAndAttenuatedSounds) {
    engine::ComponentRegistry registry;
    engine::RegisterParticleEffect(registry);
    engine::TemplateLoader loader(registry, nullptr);
    auto hit =
        loader.Parse(R"({"name": "Hit", "components": [{"type": "ParticleEffect", "duration": 1}]})", "Hit");
    ASSERT_NE(hit, nullptr);
    Level* level = Make(0);
    Start(level, hit);
    engine::Vector3 player = level->GetPlayer()->Position();

    level->PlayEffect(Level::EffectType::Hit, player + engine::Vector3(0, 0, 10), 0);  // strength 0: nothing
    EXPECT_TRUE(owner.sounds.empty());

    // Two hits while the first still plays: a second copy is made.
    level->PlayEffect(Level::EffectType::Hit, player + engine::Vector3(0, 0, 10), 4);
    level->PlayEffect(Level::EffectType::Hit, player + engine::Vector3(0, 0, 10), 1);
    std::vector<engine::ParticleEffect*> effects;
    level->GetNode()->GetComponentsInChildren(effects);
    EXPECT_EQ(effects.size(), 2u);
    EXPECT_NEAR(effects[0]->GetNode()->LocalScale().x, 1.0f, 1e-6f);  // 0.5 * sqrt(4)
    ASSERT_EQ(owner.sounds.size(), 2u);
    EXPECT_EQ(owner.sounds[0].name, "爆発2");
    // -9 dB base, -10 log10(10 units), +10 log10(4).
    EXPECT_NEAR(owner.sounds[0].volume, -9 - 10 + 10 * std::log10(4.0f), 1e-4f);
    EXPECT_TRUE(owner.sounds[0].stopSame);
    EXPECT_GE(owner.sounds[0].pitch, 0.70710677f);
    EXPECT_LE(owner.sounds[0].pitch, 1.4142136f);

    // Once the burst is over its copy is reused.
    engine::Time::State().time = 5;
    level->PlayEffect(Level::EffectType::Hit, player, 1);
    effects.clear();
    level->GetNode()->GetComponentsInChildren(effects);
    EXPECT_EQ(effects.size(), 2u);

    // Explosion kinds are sound only; the strong punch carries the combining voiced mark.
    level->PlayEffect(Level::EffectType::ExplosionHit, player + engine::Vector3(1, 0, 0), 1);
    level->PlayEffect(Level::EffectType::Explosion, player + engine::Vector3(1, 0, 0), 1);
    effects.clear();
    level->GetNode()->GetComponentsInChildren(effects);
    EXPECT_EQ(effects.size(), 2u);
    EXPECT_EQ(owner.sounds[3].name,
              "\xE3\x83\xAD\xE3\x83\x9B\xE3\x82\x99\xE3\x83\x83\xE3\x83\x88\xE3\x82\x92\xE5\xBC\xB7\xE3\x81"
              "\x8F\xE6\xAE\xB4\xE3\x82\x8B"
              "1");
    EXPECT_EQ(owner.sounds[3].volume, -12.0f);
    EXPECT_EQ(owner.sounds[4].name, "爆発4");

    // A destroyed level plays nothing.
    size_t before = owner.sounds.size();
    engine::Destroy(level->GetNode());
    level->PlayEffect(Level::EffectType::Hit, player, 1);
    EXPECT_EQ(owner.sounds.size(), before);
}

// Every sound of a fight takes the level's road to its owner: a robot's hit, the player's hurt and
// a cannon's shot; with the owner silent none of them is drawn or played.
TEST_F(LevelTest, HitAndFireSoundsGoThroughTheLevelToItsOwner) {
    for (bool soundOn : {true, false}) {
        SCOPED_TRACE(soundOn);
        owner.soundOn = soundOn;
        owner.sounds.clear();
        Level* level = Make(1);
        Start(level);
        Enemy* robot = level->Enemies()[0].Get();
        Player* player = level->GetPlayer();
        ASSERT_NE(robot, nullptr);
        ASSERT_NE(player, nullptr);
        Cannon* gun = nullptr;
        if (auto t = content.Load("Cannons/CannonDefault")) {
            gun = t->InstantiateAs<Cannon>(level->GetNode());
            ASSERT_NE(gun, nullptr);
            gun->ManualStart(level, nullptr, level->BulletRoot(), "CannonDefault", nullptr);
        }
        ASSERT_NE(gun, nullptr);
        BulletManager* bullets = scene->CreateNode("Bullets")->AddComponent<BulletManager>();

        robot->OnDamage(robot->hips.Get(), 10);
        player->TakeDamage(0.01f);
        gun->ForceReload();
        gun->ManualFixedUpdate(0.02f, true, nullptr, {}, {}, bullets, nullptr);
        ASSERT_FALSE(bullets->Actives().empty()) << "the cannon should have fired";

        std::vector<std::string> names;
        for (const Sound& sound : owner.sounds) names.push_back(sound.name);
        if (!soundOn) {
            EXPECT_TRUE(names.empty());
            continue;
        }
        ASSERT_EQ(names.size(), 3u);
        EXPECT_EQ(names[0], Enemy::kHitSe);
        EXPECT_FALSE(owner.sounds[0].stopSame);
        EXPECT_EQ(names[1], Player::kHitSe);
        EXPECT_TRUE(owner.sounds[1].stopSame);
        EXPECT_EQ(names[2].rfind("大砲1", 0), 0u) << names[2];
    }
}

// Over a session every level of the table is played: the cache must not keep each one's template.
TEST_F(LevelTest, ALevelsTemplateIsNotKeptOnceItsLevelIsMadeAndARetryReadsItAgain) {
    std::unique_ptr<LevelTable> table = LevelTable::Load("25", content.resources);
    ASSERT_TRUE(table);
    const std::string path = table->LevelPath(3);
    engine::Node* parent = scene->CreateNode("Main");
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        Level* level = Level::Instantiate(*table, 3, parent, content.resources);
        ASSERT_NE(level, nullptr);
        EXPECT_GT(level->node().ChildCount(), 0u);
        const std::vector<std::string> cached = content.resources.CachedPaths<engine::Template>();
        EXPECT_EQ(std::count(cached.begin(), cached.end(), path), 0);
        engine::Destroy(&level->node());
    }
}

}  // namespace
