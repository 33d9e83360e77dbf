#include "game/combat/ShootTest.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Node.h"
#include "game/combat/BulletManager.h"
#include "game/combat/DummyPlayer.h"
#include "game/combat/TestTarget.h"
#include "game/rules/SaveData.h"

void ShootTest::Fields(engine::FieldVisitor& v) {
    Behaviour::Fields(v);
    Visit(v, "target", target);
    Visit(v, "player", player);
    Visit(v, "bulletManager", bulletManager);
}

void ShootTest::Start() {
    if (!target || !player || !bulletManager) {
        engine::Log::Error(node().name + ": ShootTest needs its target, player and bulletManager set");
        return;
    }
    static const SaveData::CannonLevels kNoUpgrades;
    player->ManualStart(kCannonName, &node(), &kNoUpgrades, nullptr);
    bulletManager->ManualStart();
    player->target = target->Body();
    target->ManualStart();
    started_.value = true;
}

void ShootTest::FixedUpdate() {
    if (!started_.value) return;
    float dt = engine::Time::fixedDeltaTime();
    if (DummyPlayer* p = player.Get()) p->ManualFixedUpdate(dt, bulletManager.Get(), nullptr);
    if (TestTarget* t = target.Get()) t->ManualFixedUpdate(dt);
    if (auto* world = engine::PhysicsWorld::Of(node())) world->Step(dt);
}

void ShootTest::Update() {
    if (!started_.value) return;
    if (DummyPlayer* p = player.Get()) p->ManualUpdate(engine::Time::deltaTime());
}
