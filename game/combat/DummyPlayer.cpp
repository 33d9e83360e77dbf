#include "game/combat/DummyPlayer.h"

#include "engine/core/Quaternion.h"
#include "game/combat/Cannon.h"

void DummyPlayer::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    Visit(v, "bodyPid", bodyPid);
    Visit(v, "cannonRoot", cannonRoot);
    Visit(v, "body", body);
    Visit(v, "cannon", cannon);
    Visit(v, "target", target);
}

void DummyPlayer::ManualStart(const std::string& cannonName, engine::Node* bulletRoot,
                              const SaveData::CannonLevels* cannonLevels, IEffectPlayer* effects) {
    cannon = cannonRoot ? Cannon::Load(cannonName, cannonRoot.Get()) : nullptr;
    if (Cannon* c = cannon.Get()) {
        c->ManualStart(effects, body.Get(), bulletRoot, cannonName, cannonLevels);
    }
    bodyPidController_->emplace(bodyPid);
}

void DummyPlayer::ManualFixedUpdate(float deltaTime, BulletManager* bulletManager,
                                    ParticleRenderer* particleRenderer) {
    engine::Rigidbody* b = body.Get();
    engine::Rigidbody* t = target.Get();
    if (b && bodyPidController_.value) {
        // Without a target the body turns back to the identity rotation.
        engine::Quaternion goal = engine::Quaternion::Identity();
        if (t)
            goal = engine::Quaternion::LookRotation(t->node().Position() - b->WorldCenterOfMass(),
                                                    engine::Vector3::Up());
        engine::Vector3 torque = bodyPidController_.value->Update(b->Rotation(), goal, deltaTime, 1);
        b->AddTorque(torque, engine::ForceMode::Force);
    }
    Cannon* c = cannon.Get();
    if (!c) return;
    // Pulled only at full energy, so each burst waits for a complete recharge.
    bool triggered = t && c->EnergyFull();
    c->ManualFixedUpdate(deltaTime, triggered, t, engine::Vector3(), engine::Quaternion::Identity(),
                         bulletManager, particleRenderer);
}

void DummyPlayer::ManualUpdate(float deltaTime) {
    if (Cannon* c = cannon.Get()) c->ManualUpdate(deltaTime);
}

void DummyPlayer::ResetTarget() {
    target = nullptr;
    if (Cannon* c = cannon.Get()) c->StopFire();
}

void DummyPlayer::StopFire() {
    if (Cannon* c = cannon.Get()) c->StopFire();
}

const std::string& DummyPlayer::CannonName() const {
    // Static because the method returns a reference, which must outlive the call.
    static const std::string kNone;
    Cannon* c = cannon.Get();
    return c ? c->CannonName() : kNone;
}
