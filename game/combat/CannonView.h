#pragma once
// Decorative animation of a cannon driven by its charge. The base does nothing.
#include "engine/core/Vector3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"

class CannonView : public engine::Component {
    ENGINE_COMPONENT(CannonView)
    virtual void ManualStart() {}
    virtual void ManualUpdate(float /*deltaTime*/, float /*energyRatio*/) {}
};

// Barrels that spin at a constant rate about their local up axis.
class CannonViewGatling final : public CannonView {
    ENGINE_COMPONENT(CannonViewGatling)
    engine::Ref<engine::Node> rotationRoot;
    float rotationSpeed = 0;  // degrees per second

    void Fields(engine::FieldVisitor& v) override;
    void ManualUpdate(float deltaTime, float energyRatio) override;
};

// A wandering spin that speeds up with the charge.
class CannonViewMissile final : public CannonView {
    ENGINE_COMPONENT(CannonViewMissile)
    engine::Ref<engine::Node> rotationRoot;
    float rotationSpeed = 0;
    float drag = 0.1f;
    engine::Vector3 angularVelocity;  // degrees per second

    void Fields(engine::FieldVisitor& v) override;
    void ManualUpdate(float deltaTime, float energyRatio) override;
};
