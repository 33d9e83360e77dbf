#pragma once
// GL names held by CPU-side resources. Only the renderer creates and fills them; the owning resource
// deletes them in its destructor while the context that made them is still alive.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Lifetime.h"

namespace engine {

struct GpuTexture {
    uint32_t texture = 0;
    LifetimeWatch context;
    uint64_t uploadedVersion = 0;
    int uploadedWidth = 0, uploadedHeight = 0;
    int appliedFilter = -1, appliedWrap = -1;
    // Deletes the names when their context is still alive; always forgets them.
    void Release();
};

struct GpuRenderTarget {
    uint32_t framebuffer = 0;  // single-sample: colour texture + depth
    uint32_t depthRenderbuffer = 0;
    uint32_t msaaFramebuffer = 0;  // when sampled > 1: drawn into, then resolved into framebuffer
    uint32_t msaaColor = 0;
    uint32_t msaaDepth = 0;
    int samples = 1;
    LifetimeWatch context;
    void Release();
};

struct GpuMesh {
    uint32_t vertexArray = 0;
    uint32_t vertexBuffer = 0;
    uint32_t indexBuffer = 0;
    size_t vertexBufferBytes = 0;
    size_t indexBufferBytes = 0;
    uint64_t layoutVersion = 0;
    uint64_t vertexVersion = 0;
    uint64_t indexVersion = 0;
    LifetimeWatch context;
    // Buffer storage (re)allocations and in-place updates since the mesh was first uploaded.
    int64_t allocations = 0;
    int64_t updates = 0;
    void Release();
};

// One active uniform of a linked program.
struct GpuUniform {
    int location = -1;
    uint32_t type = 0;    // GL type enum
    int count = 1;        // array length
    int engineSlot = -1;  // one of the renderer's own uniforms, or -1 for a material property
    int textureUnit = -1;
    std::string name;  // without "[0]"
};

struct GpuProgram {
    uint32_t program = 0;
    bool failed = false;  // compile or link error: the error shader stands in
    LifetimeWatch context;
    std::vector<GpuUniform> uniforms;
    void Release();
};

}  // namespace engine
