#pragma once
// The GL side of resources: uploads meshes and textures when they changed, makes render targets,
// compiles and links shaders (logging errors with the file names). Internal to the renderer.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Lifetime.h"
#include "engine/render/Shader.h"

namespace engine {

class Mesh;
class RenderTexture;
class Texture;
class Texture2D;

// Renderer-wide uniforms a program may declare, looked up once at link time.
enum class EngineUniform : int {
    Model,
    View,
    Projection,
    ViewProjection,
    InverseViewProjection,
    NormalMatrix,
    CameraPosition,
    ScreenParams,
    LightDirection,
    LightColor,
    AmbientColor,
    FogColor,
    FogParams,
    ShadowMap,
    ShadowMatrix,
    CascadeSplits,
    ShadowParams,
    ShadowNormalOffset,
    SkyTop,
    SkyHorizon,
    SkyGround,
    Time,
    Count
};

class GlDevice {
public:
    GlDevice(LifetimeWatch context, bool gles);

    bool Gles() const { return gles_; }
    int MaxSamples() const { return maxSamples_; }
    const LifetimeWatch& Context() const { return context_; }

    // Uploads what changed and binds the mesh's vertex array. False for an empty mesh.
    bool BindMesh(const Mesh& mesh);
    // GL texture name to sample, uploading or creating as needed; 0 when unusable.
    uint32_t TextureName(const Texture& texture);
    // Makes the framebuffers of a render texture. False (logged once) when GL refuses.
    bool EnsureTarget(const RenderTexture& rt);
    // Framebuffer to draw into (the multisampled one when there is one).
    uint32_t DrawFramebuffer(const RenderTexture& rt);
    // Resolves multisampling into the texture and regenerates mips.
    void Resolve(const RenderTexture& rt);

    // Linked program for the shader, or null when it failed (the caller then uses the error shader).
    const GpuProgram* Program(const Shader& shader);

    static int Slot(std::string_view uniformName);
    // Location of one of the renderer's uniforms in a program, -1 when it does not use it.
    static int Location(const GpuProgram& program, EngineUniform u);

    // GL buffer storage (re)allocations and in-place updates, all meshes, since start.
    int64_t BufferAllocations() const { return allocations_; }
    int64_t BufferUpdates() const { return updates_; }

private:
    void Upload(const Texture2D& t);
    bool Compile(const Shader& shader, GpuProgram& out);

    LifetimeWatch context_;
    bool gles_;
    int maxSamples_ = 1;
    int64_t allocations_ = 0;
    int64_t updates_ = 0;
    // One-channel pixels spread to white RGBA where the context has no texture swizzle.
    std::vector<uint8_t> expanded_;
};

}  // namespace engine
