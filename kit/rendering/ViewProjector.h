#pragma once
// Shows the view of a logical camera through a very wide vertical field of view (180° by default)
// that no single perspective camera can render. Two cameras at the logical camera's position, pitched
// by a quarter of the field of view down and up, render the two halves of one texture; a full-screen
// grid drawn by the projection camera remaps it to an equidistant fisheye image: the angle from the
// forward axis grows by "_RadianPerScreenCoord" per half screen height from the centre.
#include <memory>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"

namespace Orvell {

class ViewProjector : public engine::Component {
    ENGINE_COMPONENT(ViewProjector)

    // Scene settings.
    float renderScale = 1;  // render texture size relative to the screen
    bool hdr = false;
    int32_t msaa = 1;
    float meshSizePixel = 32;           // approximate on-screen size of one grid cell
    float fieldOfViewY = 180;           // degrees covered by the two cameras together
    float forceOutputFieldOfViewY = 0;  // degrees; > 0 fixes the output's field of view
    float nearClip = 0.01f;
    float farClip = 1000;
    engine::Ref<engine::Camera> projectionCamera;
    engine::Ref<engine::MeshRenderer> meshRenderer;
    engine::Ref<engine::MeshFilter> meshFilter;

    void Fields(engine::FieldVisitor& v) override;

    engine::Camera* ProjectionCamera() const { return projectionCamera.Get(); }

    void ManualStart(engine::Node* logicalCameraTransform, engine::Camera* upperCamera,
                     engine::Camera* lowerCamera);
    // Every rendered frame: follows the screen size, sets the cameras' field of view and the material.
    void ManualUpdate();
    // Every fixed step, after the logical camera moved: pitches the two cameras.
    void ManualFixedUpdate();
    // The output's half vertical field of view when it is not forced: the largest angle per half
    // screen height that keeps the whole middle row of the screen inside the rendered image.
    float CalcMaxOutputHalfFieldOfViewYRadian() const;
    // The radians from the forward axis per half screen height the output uses.
    float RadianPerScreenCoord() const;
    // Where the output shows a world point: screen pixels (origin lower left), with z the angle in
    // radians between the point and the view's forward axis (the screen's edge is near
    // RadianPerScreenCoord() half heights out). The view is the one the two cameras last drew from.
    engine::Vector3 WorldToScreenPoint(engine::Vector3 world) const;

    const std::shared_ptr<engine::RenderTexture>& GetRenderTexture() const { return renderTexture.value; }
    const std::shared_ptr<engine::Mesh>& GetMesh() const { return mesh.value; }
    const std::shared_ptr<engine::Material>& GetMaterial() const { return material.value; }

    // The projection grid: about cellPixels per cell over a width x height screen, spanning [-1, 1]^2.
    static std::shared_ptr<engine::Mesh> CreateMesh(int width, int height, float cellPixels);

private:
    void SetupRenderTexture();
    void TryUpdateRenderTexture();

    engine::RuntimeOnly<std::shared_ptr<engine::RenderTexture>> renderTexture;
    engine::RuntimeOnly<std::shared_ptr<engine::Mesh>> mesh;
    engine::RuntimeOnly<std::shared_ptr<engine::Material>> material;
    engine::Ref<engine::Node> logicalCameraTransform;
    engine::Ref<engine::Camera> upperCamera;
    engine::Ref<engine::Camera> lowerCamera;
};

}  // namespace Orvell
