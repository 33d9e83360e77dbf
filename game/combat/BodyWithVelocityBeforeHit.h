#pragma once
// Contacts are reported after the physics step, when the solver has already changed velocities, so
// every hittable owner records each body's velocity at the start of its fixed step and damage is
// computed from those.
#include "engine/core/Vector3.h"
#include "engine/scene/Component.h"

namespace engine {
class Rigidbody;
}

class IBodyWithVelocityBeforeHit {
public:
    virtual ~IBodyWithVelocityBeforeHit() = default;
    // The body's velocity at the start of this fixed step; zero for a body this owner does not track.
    virtual engine::Vector3 GetVelocityBeforeHit(const engine::Rigidbody* body) const = 0;
};

class BodyWithVelocityBeforeHit : public engine::Component, public IBodyWithVelocityBeforeHit {
public:
    engine::Vector3 GetVelocityBeforeHit(const engine::Rigidbody* body) const override = 0;
};
