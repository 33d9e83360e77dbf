#pragma once
// 2D drawing after the 3D pass, for the UI toolkit and anything else in screen space.
//
// A pass is registered with Renderer::AddOverlayPass. Each frame, a pass whose OverlayCamera() is
// null draws over the finished screen (after every camera, full resolution, no depth test); a pass
// bound to a camera draws right after that camera, into the camera's target and viewport (a canvas
// rendered by a camera into a texture). Passes draw in ascending OverlayOrder().
//
// Coordinates: the context's projection maps pixels of the area drawn into, origin lower left,
// y up, z in [-1000, 1000], to clip space; u_ViewProjection is that projection and u_Model the
// matrix given to DrawMesh. Shaders "sprite" (texture x vertex colour x _Color, alpha blended) and
// "reticle" suit most UI quads; vertices carry a_Position, a_Color (unorm8x4) and a_TexCoord0.
#include "engine/core/Matrix4x4.h"
#include "engine/core/Rect.h"

namespace engine {

class Camera;
class Material;
class Mesh;
class Renderer;
class Texture;

class OverlayContext {
public:
    virtual ~OverlayContext() = default;

    virtual Renderer& GetRenderer() = 0;
    // Null for the screen pass.
    virtual const Camera* GetCamera() const = 0;
    // Size in pixels of the area drawn into (the screen, or the camera's viewport).
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual const Matrix4x4& Projection() const = 0;

    // Draws one sub-mesh with the material; mainTexture, when given, stands in for the material's
    // "_MainTex" in this draw only (one material can then draw many images).
    virtual void DrawMesh(const Mesh& mesh, Material& material, const Matrix4x4& model,
                          const Texture* mainTexture = nullptr, int subMesh = 0) = 0;
    // Limits drawing to a rectangle in the pixels above (masks); ClearScissor lifts it.
    virtual void SetScissor(const Rect& pixels) = 0;
    virtual void ClearScissor() = 0;
};

class OverlayPass {
public:
    virtual ~OverlayPass() = default;
    virtual void DrawOverlay(OverlayContext& context) = 0;
    virtual const Camera* OverlayCamera() const { return nullptr; }
    virtual int OverlayOrder() const { return 0; }
};

}  // namespace engine
