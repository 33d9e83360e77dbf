#pragma once
// The OpenGL forward renderer (see Renderer.h for the frame). Internal: made by CreateRenderer.
#include <memory>
#include <vector>

#include "engine/core/Matrix4x4.h"
#include "engine/core/Vector4.h"
#include "engine/render/GlDevice.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShadowCascades.h"

namespace engine {

class Camera;
class Light;
class Mesh;
class MeshRenderer;
class Node;
class ParticleEffect;
class RenderTexture;

class GlRenderer final : public Renderer {
public:
    GlRenderer(Display& display, const std::string& shaderDirectory);
    ~GlRenderer() override;

    bool IsNull() const override { return false; }
    void Render(SceneManager& scenes) override;
    bool ReadPixels(Image& out) override;
    void Blit(const Texture* source, RenderTexture* dest, Material* material) override;

    // Used by the overlay context.
    struct View {
        Matrix4x4 view, projection, viewProjection;
        Vector3 cameraPosition;
        float width = 1, height = 1;  // pixels of the viewport
        bool overlay = false;         // 2D: no depth, no lighting
    };
    void DrawMesh(const View& view, const Mesh& mesh, int subMesh, Material& material, const Matrix4x4& model,
                  const Texture* mainTexture, bool receiveShadows);
    void SetScissor(const Rect& pixels, const Rect& viewport, float scale);

private:
    struct DrawItem {
        MeshRenderer* renderer;
        const Mesh* mesh;
        int subMesh;
        Material* material;
        const Matrix4x4* model;  // the node's cached world matrix: no node moves while drawing
        int queue;
        float distance;
        uint32_t program;
    };
    // Takes this frame's drawn cameras, light, look, renderers and effects from each scene's
    // RenderSystem.
    void Collect(SceneManager& scenes);
    void RenderCamera(Camera& camera, RenderTexture& screenTarget);
    // The light's shadow atlas for this camera; false when nothing is shadowed.
    bool RenderShadows(Camera& camera);
    // Makes (or remakes at a new size) the atlas; false (logged) when it cannot be drawn into.
    bool EnsureShadowAtlas(int size);
    // Casters into the tiles of the first `cascades` cascades.
    bool DrawShadowCasters(Camera& camera, int cascades);
    void DrawSky(const View& view);
    // Bursts of the playing ParticleEffects the camera sees, as one mesh of camera-facing sparks.
    void DrawSparks(const View& view, const Camera& camera);
    void RunOverlays(const Camera* camera, const Rect& viewport, float scale);
    void DrawFullScreen(Material& material, const Texture* mainTexture, int width, int height);
    void EnsureScreenTargets(int width, int height, int sceneWidth, int sceneHeight, int samples);
    const GpuProgram& ProgramFor(Material& material);
    void ApplyState(const RenderState& state, bool overlay);
    void SetEngineUniforms(const GpuProgram& program, const View& view, const Matrix4x4& model,
                           bool receiveShadows);
    void SetMaterialUniforms(const GpuProgram& program, const Material& material, const Texture* mainTexture);
    void BindTexture(int unit, const Texture* texture);

    Display& display_;
    std::unique_ptr<GlDevice> device_;
    LifetimeWatch context_;

    std::shared_ptr<Shader> errorShader_, depthShader_, skyShader_, copyShader_;
    std::shared_ptr<Material> errorMaterial_, skyMaterial_, copyMaterial_;
    std::shared_ptr<Mesh> fullScreenQuad_;
    std::shared_ptr<Mesh> blitGrid_;
    int blitGridColumns_ = 0, blitGridRows_ = 0;

    std::shared_ptr<RenderTexture> finalTarget_;  // screen resolution: what is shown and read back
    std::shared_ptr<RenderTexture> sceneTarget_;  // cameras draw here when scaled or multisampled
    RenderTexture* screenTarget_ = nullptr;       // one of the two, this frame

    uint32_t shadowTexture_ = 0, shadowFramebuffer_ = 0, dummyShadowTexture_ = 0;
    int shadowResolution_ = 0;
    Cascade cascades_[4];
    int cascadeCount_ = 0;
    Vector4 shadowParams_;
    Vector4 shadowNormalOffset_;
    Vector4 cascadeSplits_;

    // Gathered each frame; vectors keep their capacity so steady frames do not allocate.
    std::vector<Camera*> cameras_;
    std::vector<MeshRenderer*> renderers_;
    std::vector<ParticleEffect*> effects_;
    std::shared_ptr<Mesh> sparkMesh_;
    std::shared_ptr<Material> sparkMaterial_;
    int sparkCapacity_ = 0;
    std::vector<DrawItem> items_;
    std::vector<OverlayPass*> overlayOrder_;
    Light* light_ = nullptr;
    RenderSettings frameEnvironment_;
    QualitySettings frameQuality_;
    bool warnedGlError_ = false;
};

}  // namespace engine
