#pragma once
// A texture cameras draw into. The GL objects are made by the renderer on first use; with more than
// one sample the camera draws into a multisampled buffer that is resolved into the texture after.
#include <memory>

#include "engine/render/Texture.h"

namespace engine {

enum class RenderTextureFormat {
    Default,     // 8-bit RGBA
    DefaultHDR,  // 16-bit float RGBA
};

struct RenderTextureDescriptor {
    int width = 256;
    int height = 256;
    RenderTextureFormat colorFormat = RenderTextureFormat::Default;
    int depthBufferBits = 24;  // 0: no depth buffer
    int msaaSamples = 1;
    bool useMipMap = false;
    bool autoGenerateMips = true;
};

class RenderTexture final : public Texture {
public:
    explicit RenderTexture(const RenderTextureDescriptor& descriptor);
    RenderTexture(int width, int height, int depthBits,
                  RenderTextureFormat format = RenderTextureFormat::Default);
    ~RenderTexture() override;

    const RenderTextureDescriptor& descriptor() const { return desc_; }
    int antiAliasing() const { return desc_.msaaSamples; }
    bool useMipMap() const { return desc_.useMipMap; }
    // Frees the GL objects; they are made again when something draws into the texture.
    void Release();

    // Renderer side.
    GpuRenderTarget& Target() const { return target_; }

private:
    RenderTextureDescriptor desc_;
    mutable GpuRenderTarget target_;
};

}  // namespace engine
