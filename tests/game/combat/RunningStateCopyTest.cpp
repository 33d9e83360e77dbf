// A copy of a combat component made in the middle of a fight (as Instantiate makes it) keeps the
// settings and references and none of the running state; the settings were not rewritten by the play.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/Rigidbody.h"
#include "game/combat/Bullet.h"
#include "game/combat/BulletManager.h"
#include "game/combat/Cannon.h"
#include "game/combat/Enemy.h"
#include "game/combat/Level.h"
#include "game/combat/Player.h"
#include "tests/support/GameScene.h"

namespace {

constexpr float kDt = 0.02f;

class QuietOwner final : public ILevelOwner {
public:
    void OnEnemyDie(Enemy&) override {}
    bool SoundOn() const override { return false; }
    void PlaySe(const std::string&, float, bool, bool, float, float) override {}
};

template <class T>
std::unique_ptr<T> CopyOf(const T& c) {
    return std::unique_ptr<T>(static_cast<T*>(c.Clone().release()));
}

// The shipped player with two upgraded cannons against two walkers at double strength, fought
// until bullets fly and the robots have taken damage.
struct Fight : test_support::GameScene {
    BulletManager* bullets = nullptr;
    Level* level = nullptr;
    Player* player = nullptr;
    std::vector<Enemy*> robots;
    QuietOwner owner;
    SaveData::CannonLevels levels{2, 2, 2, 2};
    PlayerControlSettings control;
    std::vector<float> loadedMasses;  // the robots' part masses as loaded
    Enemy::Settings loadedRobot;

    Fight() : GameScene("Fight") {
        world->SetGravity({0, -9.81f, 0});
        bullets = scene->CreateNode("Bullets")->AddComponent<BulletManager>();
        bullets->ManualStart();
        engine::Node* root = scene->CreateNode("Level");
        level = root->AddComponent<Level>();
        engine::Node* floor = root->AddChild("Floor");
        floor->SetPosition({0, -0.5f, 0});
        floor->AddComponent<engine::BoxCollider>()->size = {60, 1, 60};
        player = Spawn<Player>("Player/Player", {0, 1.2f, 0}, root);
        for (float x : {-1.0f, 1.0f}) {
            Enemy* e = Spawn<Enemy>("Robots/Walker", {x, 0, 6}, root);
            if (!e) continue;
            e->node().SetRotation(engine::Quaternion::Euler(0, 180, 0));
            robots.push_back(e);
            for (int i = 0; i < Enemy::kPartCount; ++i) loadedMasses.push_back(e->Part(i)->mass);
        }
        if (!robots.empty()) loadedRobot = robots[0]->settings;
        world->SyncTransforms();
        level->ManualStart(&owner, nullptr, nullptr, {"CannonDefault", "CannonTwin"}, {&levels, &levels}, 2,
                           10);
    }

    void Run(int steps) {
        for (int i = 0; i < steps; ++i) {
            bullets->ManualFixedUpdate(kDt);
            level->ManualFixedUpdate(kDt, nullptr, 1.0f, &control, bullets, nullptr);
            world->Step(kDt);
            bullets->ManualUpdate(kDt);
            level->ManualUpdate(kDt);
        }
    }
};

TEST(RunningStateCopy, ACopyMadeInTheMiddleOfAFightCarriesSettingsAndReferencesOnly) {
    Fight f;
    ASSERT_NE(f.player, nullptr);
    ASSERT_EQ(f.robots.size(), 2u);
    f.player->TakeDamage(0.5f);
    Enemy& robot = *f.robots[0];
    auto hit = [&] { return robot.GetDamage().shock > 0; };
    for (int i = 0; i < 1000 && (f.bullets->Actives().empty() || !hit()); ++i) f.Run(1);
    ASSERT_FALSE(f.bullets->Actives().empty()) << "the fight should have bullets in flight";
    ASSERT_TRUE(hit()) << "the robot should have been hit";

    {
        SCOPED_TRACE("Level");
        auto copy = CopyOf(*f.level);
        EXPECT_EQ(copy->shadowDistanceOverride, f.level->shadowDistanceOverride);
        EXPECT_EQ(copy->GetPlayer(), nullptr);
        EXPECT_TRUE(copy->Enemies().empty());
        EXPECT_EQ(copy->BulletRoot(), nullptr);
        EXPECT_FALSE(copy->End());
    }
    {
        SCOPED_TRACE("Player");
        Player& p = *f.player;
        auto copy = CopyOf(p);
        EXPECT_EQ(copy->body.Get(), p.body.Get());
        EXPECT_EQ(copy->cannonRoots.size(), p.cannonRoots.size());
        EXPECT_EQ(copy->settings.deathDamage, p.settings.deathDamage);
        EXPECT_EQ(copy->settings.lockOnDistance, p.settings.lockOnDistance);
        EXPECT_GT(p.Damage(), 0);
        EXPECT_EQ(copy->Damage(), 0);
        EXPECT_EQ(copy->Shock(), 0);
        EXPECT_FALSE(copy->Dead());
        EXPECT_TRUE(copy->Cannons().empty());
        EXPECT_TRUE(copy->CannonNames().empty());
        EXPECT_EQ(copy->LockOnRadiusAngle(), 0);
        EXPECT_EQ(copy->LastLockOn().casts, 0);
        EXPECT_GT(p.LastLockOn().casts, 0);
    }
    {
        SCOPED_TRACE("Cannon");
        Cannon* gun = f.player->GetCannon(0);
        ASSERT_NE(gun, nullptr);
        auto copy = CopyOf(*gun);
        EXPECT_EQ(copy->settings.fireUnit, gun->settings.fireUnit);
        EXPECT_EQ(copy->settings.fireInterval, gun->settings.fireInterval);
        EXPECT_EQ(copy->bulletTemplate.Get(), gun->bulletTemplate.Get());
        EXPECT_EQ(copy->gun.Get(), gun->gun.Get());
        EXPECT_EQ(copy->gunPoint.Get(), gun->gunPoint.Get());
        EXPECT_TRUE(copy->CannonName().empty());
        EXPECT_EQ(copy->Energy(), 0);
        EXPECT_FALSE(copy->Firing());
        EXPECT_FALSE(copy->HasTarget());
        EXPECT_EQ(copy->Levels(), nullptr);
        EXPECT_EQ(copy->OwnerBody(), nullptr);
        EXPECT_EQ(copy->GetEffectPlayer(), nullptr);
        EXPECT_EQ(copy->BulletPrototype(), nullptr);
        EXPECT_EQ(copy->GunMaterialInstanced(), nullptr);
        EXPECT_EQ(copy->ChargeRatio(), 1);
    }
    {
        SCOPED_TRACE("Bullet");
        // The oldest bullet in flight: one fired this very step has no running state yet.
        const auto& actives = f.bullets->Actives();
        auto oldest = [&]() -> const Bullet* {
            auto it = std::max_element(actives.begin(), actives.end(),
                                       [](const auto* x, const auto* y) { return x->Time() < y->Time(); });
            return it == actives.end() ? nullptr : *it;
        };
        for (int i = 0; i < 200 && (!oldest() || oldest()->Time() <= 0); ++i) f.Run(1);
        ASSERT_NE(oldest(), nullptr);
        const Bullet& b = *oldest();
        ASSERT_GT(b.Time(), 0);
        auto copy = CopyOf(b);
        EXPECT_EQ(copy->body.Get(), b.body.Get());
        EXPECT_EQ(copy->speed, b.speed);
        EXPECT_EQ(copy->life, b.life);
        EXPECT_EQ(copy->Time(), 0);
        EXPECT_EQ(copy->FixedFrame(), 0);
        EXPECT_EQ(copy->Template(), nullptr);
        EXPECT_EQ(copy->Energy(), 1);
        EXPECT_EQ(copy->ActualGuide(), 0);
        EXPECT_FALSE(copy->PlayerSide());
        EXPECT_FALSE(copy->Hit());
    }
    {
        SCOPED_TRACE("Enemy");
        auto copy = CopyOf(robot);
        EXPECT_EQ(copy->hips.Get(), robot.hips.Get());
        EXPECT_EQ(copy->cannon.Get(), robot.cannon.Get());
        EXPECT_EQ(copy->GetDamage().main, 0);
        EXPECT_EQ(copy->GetDamage().shock, 0);
        EXPECT_EQ(copy->MaxDamage().main, 0);
        EXPECT_EQ(copy->EnemyMultiplier(), 1);
        EXPECT_FALSE(copy->Dead());
        EXPECT_EQ(copy->PoseController(0), nullptr);
        // The level's doubling is in the running state, never in the settings.
        EXPECT_FLOAT_EQ(robot.MaxDamage().main, 2 * f.loadedRobot.maxDamage.main);
        EXPECT_EQ(robot.settings.maxDamage.main, f.loadedRobot.maxDamage.main);
        EXPECT_EQ(robot.settings.shockFactor, f.loadedRobot.shockFactor);
        EXPECT_EQ(copy->settings.maxDamage.main, f.loadedRobot.maxDamage.main);
    }
    {
        SCOPED_TRACE("part masses");
        size_t k = 0;
        for (Enemy* e : f.robots)
            for (int i = 0; i < Enemy::kPartCount; ++i, ++k) {
                engine::Rigidbody& part = *e->Part(i);
                EXPECT_EQ(part.mass, f.loadedMasses[k]) << Enemy::PartName(i);
                EXPECT_FLOAT_EQ(part.LiveMass(), f.loadedMasses[k] * e->settings.scale * 2)
                    << Enemy::PartName(i);
                EXPECT_EQ(CopyOf(part)->LiveMass(), f.loadedMasses[k]) << Enemy::PartName(i);
            }
    }
}

}  // namespace
