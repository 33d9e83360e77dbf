#pragma once
// Renders the view from the control camera node. For now the two scene cameras simply follow
// the control camera; the wide-angle projection comes with the rendering work.
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"

namespace Orvell {

class ViewProjector : public engine::Component {
    ENGINE_COMPONENT(ViewProjector)

    float outputFieldOfViewY = 60;  // degrees, of the projected output
    engine::Ref<engine::Camera> projectionCamera;

    void Fields(engine::FieldVisitor& v) override {
        Component::Fields(v);
        Visit(v, "outputFieldOfViewY", outputFieldOfViewY);
        Visit(v, "projectionCamera", projectionCamera);
    }

    void ManualStart(engine::Node* controlCameraTransform, engine::Camera* upperCamera,
                     engine::Camera* lowerCamera);
    void ManualUpdate();
    void ManualFixedUpdate() {}
    float CalcMaxOutputHalfFieldOfViewYRadian() const;

private:
    engine::Ref<engine::Node> control_;
    engine::Ref<engine::Camera> upper_;
    engine::Ref<engine::Camera> lower_;
};

class BluredScreenRenderer : public engine::Component {
    ENGINE_COMPONENT(BluredScreenRenderer)
    void ManualStart(engine::Camera* camera) { camera_ = camera; }

private:
    engine::Ref<engine::Camera> camera_;
};

}  // namespace Orvell
