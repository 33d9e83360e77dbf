#pragma once
// A camera draws the renderers whose node layer is in its culling mask, from its node's world
// position and rotation, looking along +Z. Cameras draw in ascending depth order; one with a target
// texture draws into it (within its viewport rect), the others into the screen.
#include <cstdint>
#include <memory>

#include "engine/core/Color.h"
#include "engine/core/Fields.h"
#include "engine/core/Matrix4x4.h"
#include "engine/core/Ray.h"
#include "engine/core/Rect.h"
#include "engine/core/Vector3.h"
#include "engine/render/RenderComponent.h"
#include "engine/render/RenderTexture.h"

namespace engine {

enum class CameraClearFlags {
    Skybox,      // the environment's sky gradient
    SolidColor,  // backgroundColor
    Depth,       // keep colour, clear depth
    Nothing,
};
inline EnumNames FieldEnumNames(CameraClearFlags) {
    static constexpr EnumName kNames[] = {{CameraClearFlags::Skybox, "Skybox"},
                                          {CameraClearFlags::SolidColor, "SolidColor"},
                                          {CameraClearFlags::Depth, "Depth"},
                                          {CameraClearFlags::Nothing, "Nothing"}};
    return kNames;
}

class Camera final : public RenderComponent {
    ENGINE_COMPONENT(Camera)
public:
    Camera() : RenderComponent(RenderKind::Camera) {}
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    bool orthographic = false;
    float orthographicSize = 5;  // half the view height in world units
    float depth = 0;             // lower draws first
    int32_t cullingMask = -1;    // bit per layer; -1 is every layer
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    Rect rect{0, 0, 1, 1};  // viewport in 0..1 of the target, origin lower left
    std::shared_ptr<RenderTexture> targetTexture;

    void Fields(FieldVisitor& v) override;

    // Width over height of the viewport unless set.
    float aspect() const;
    void SetAspect(float a) { aspect_ = a; }
    void ResetAspect() { aspect_ = 0; }

    bool IsVisible(int layer) const {
        return ((static_cast<uint32_t>(cullingMask) >> (layer & 31)) & 1u) != 0;
    }

    // Size of what the camera draws into: its target texture, else the screen.
    int TargetWidth() const;
    int TargetHeight() const;
    // Viewport in pixels of the target.
    Rect pixelRect() const;
    float pixelWidth() const { return pixelRect().width; }
    float pixelHeight() const { return pixelRect().height; }

    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 projectionMatrix() const;

    // Pixels of the target (origin lower left); z is the distance in front of the camera.
    Vector3 WorldToScreenPoint(Vector3 world) const;
    // 0..1 across the viewport; z as above.
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    // From the near plane through the point; z of the argument is ignored.
    Ray ViewportPointToRay(Vector3 viewport) const;
    Ray ScreenPointToRay(Vector3 screen) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;

private:
    float aspect_ = 0;
};

}  // namespace engine
