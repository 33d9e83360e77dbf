#pragma once
// A test scene's driver: the dummy shooter fires the default cannon at a circling target. It steps
// its scene's physics world itself but not the bullet pool, so its bullets fly unguided and stay.
#include "engine/scene/Component.h"
#include "game/combat/BulletManager.h"
#include "game/combat/DummyPlayer.h"
#include "game/combat/TestTarget.h"

class ShootTest : public engine::Behaviour {
    ENGINE_COMPONENT(ShootTest)

    static constexpr const char* kCannonName = "CannonDefault";

    engine::Ref<TestTarget> target;
    engine::Ref<DummyPlayer> player;
    engine::Ref<BulletManager> bulletManager;

    void Fields(engine::FieldVisitor& v) override;
    void Start() override;
    void FixedUpdate() override;
    void Update() override;

private:
    engine::RuntimeOnly<bool> started_;
};
