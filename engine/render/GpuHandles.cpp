/*
 * Deletes the GL objects behind textures, render targets, meshes and programs if their context is
 * still alive, then resets the struct to its defaults, so a second Release finds no names to
 * delete.
 */
#include "engine/render/GpuHandles.h"

#include "engine/platform/Gl.h"

namespace engine {

void GpuTexture::Release() {
    if (texture && context.Alive()) glDeleteTextures(1, &texture);
    *this = GpuTexture{};
}

void GpuRenderTarget::Release() {
    if (context.Alive()) {
        if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
        if (msaaFramebuffer) glDeleteFramebuffers(1, &msaaFramebuffer);
        if (depthRenderbuffer) glDeleteRenderbuffers(1, &depthRenderbuffer);
        if (msaaColor) glDeleteRenderbuffers(1, &msaaColor);
        if (msaaDepth) glDeleteRenderbuffers(1, &msaaDepth);
    }
    *this = GpuRenderTarget{};
}

void GpuMesh::Release() {
    if (context.Alive()) {
        if (vertexArray) glDeleteVertexArrays(1, &vertexArray);
        if (vertexBuffer) glDeleteBuffers(1, &vertexBuffer);
        if (indexBuffer) glDeleteBuffers(1, &indexBuffer);
    }
    // These counters cover the mesh's whole life, so they are carried across the reset that clears
    // everything else.
    int64_t a = allocations, u = updates;
    *this = GpuMesh{};
    allocations = a;
    updates = u;
}

void GpuProgram::Release() {
    if (program && context.Alive()) glDeleteProgram(program);
    *this = GpuProgram{};
}

}  // namespace engine
