#pragma once
// The forward renderer. Each Render(scenes):
//   1. every enabled camera active in its hierarchy, in ascending depth (ties: scene order, then the
//      order the cameras woke in):
//      shadow atlas of the directional light for that camera's view (cascades share the atlas),
//      clear (sky gradient, colour, depth or nothing) within the viewport, opaque renderers of the
//      culling mask (queue < 2501) front to back, then transparent and particle renderers back to
//      front, then the overlay passes bound to the camera;
//   2. the screen image is resolved (MSAA) and scaled (render scale) to the screen resolution;
//   3. screen overlay passes (UI);
//   4. the frame is shown (window) and kept for ReadPixels / SaveScreenshot.
// Without GL the null renderer does nothing and says so once.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "engine/render/Overlay.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Shader.h"

namespace engine {

class Display;
class Material;
class RenderTexture;
class SceneManager;
class Texture;

struct RenderStats {
    int64_t frame = 0;
    int cameras = 0;                // cameras drawn last frame
    int drawCalls = 0;              // mesh draws last frame (shadow casters included)
    int shadowMaps = 0;             // shadow atlases rendered last frame
    int64_t bufferAllocations = 0;  // GL buffer storage (re)allocations since start
    int64_t bufferUpdates = 0;      // in-place GL buffer updates since start
};

class Renderer {
public:
    virtual ~Renderer() = default;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // True for the renderer that draws nothing (no GL).
    virtual bool IsNull() const = 0;
    // One frame of every scene, then shows it.
    virtual void Render(SceneManager& scenes) = 0;
    // The last frame at the screen resolution, rows bottom-up. False (with a warning) without GL.
    virtual bool ReadPixels(Image& out) = 0;
    // ReadPixels + PNG. Logs "Screenshot: <path>" or why it could not.
    bool SaveScreenshot(const std::string& path, std::string* why = nullptr);

    // Draws source (or the material's own "_MainTex" when source is null) through material over the
    // whole of dest (null: the screen image) with a screen-covering grid. The material's vertex stage
    // gets a_Position in [-1, 1]^2 and a_TexCoord0 in [0, 1]^2. No material: a plain copy.
    virtual void Blit(const Texture* source, RenderTexture* dest, Material* material = nullptr) = 0;

    QualitySettings& Quality() { return quality_; }
    // The look used when no scene has a RenderEnvironment.
    RenderSettings& DefaultEnvironment() { return environment_; }
    ShaderLibrary& Shaders() { return shaders_; }
    const RenderStats& Stats() const { return stats_; }

    // Not owned; remove before destroying the pass.
    void AddOverlayPass(OverlayPass* pass);
    void RemoveOverlayPass(OverlayPass* pass);

protected:
    explicit Renderer(std::string shaderDirectory) : shaders_(std::move(shaderDirectory)) {}

    QualitySettings quality_;
    RenderSettings environment_;
    ShaderLibrary shaders_;
    RenderStats stats_;
    std::vector<OverlayPass*> overlays_;
};

// The GL renderer when the display has a context (and it works), else the null renderer (with a
// warning). shaderDirectory is where "<name>.vert" / "<name>.frag" live (content/shaders).
std::unique_ptr<Renderer> CreateRenderer(Display& display, const std::string& shaderDirectory);
std::unique_ptr<Renderer> CreateNullRenderer(const std::string& shaderDirectory);

}  // namespace engine
