#include "kit/rendering/ViewProjector.h"

#include "engine/core/Mathf.h"

namespace Orvell {

void ViewProjector::ManualStart(engine::Node* controlCameraTransform, engine::Camera* upperCamera,
                                engine::Camera* lowerCamera) {
    control_ = controlCameraTransform;
    upper_ = upperCamera;
    lower_ = lowerCamera;
}

void ViewProjector::ManualUpdate() {
    engine::Node* control = control_.Get();
    if (!control) return;
    for (engine::Camera* cam : {upper_.Get(), lower_.Get(), projectionCamera.Get()})
        if (cam) cam->node().SetPositionAndRotation(control->Position(), control->Rotation());
}

float ViewProjector::CalcMaxOutputHalfFieldOfViewYRadian() const {
    return outputFieldOfViewY * 0.5f * engine::Mathf::Deg2Rad;
}

}  // namespace Orvell
