#pragma once
// A breakable prop in a level; stepped by the level every fixed step.
#include "engine/scene/Component.h"

class DynamicObject : public engine::Component {
    ENGINE_COMPONENT(DynamicObject)
    void ManualFixedUpdate(float /*deltaTime*/) {}
};
