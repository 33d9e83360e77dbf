// The directional light's shadow atlas for one camera, in three steps: make sure the atlas exists,
// fit the cascades to the camera (ShadowCascades), draw the casters into each cascade's tile.
#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/platform/Gl.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ShadowCascades.h"
#include "engine/scene/Node.h"

namespace engine {

// cascadeCount_ goes to 0 first and gets its real value only after the casters are drawn, so
// whichever step returns false, no cascade counts as usable for this camera. The checks run from
// cheap to costly: settings, a scan for casters, the fit, the atlas, then the drawing.
bool GlRenderer::RenderShadows(Camera& cam) {
    cascadeCount_ = 0;
    cascadeSplits_ = {1e9f, 1e9f, 1e9f, 1e9f};
    if (!light_ || light_->shadows == LightShadows::None) return false;
    const QualitySettings& q = frameQuality_;
    if (q.shadowResolution <= 0 || q.shadowDistance <= 0) return false;
    bool anyCaster = false;
    // One visible caster is enough, and its mesh and material are not looked at. A camera whose
    // only casters are transparent therefore still gets a cleared atlas and a true result.
    for (MeshRenderer* mr : renderers_)
        if (mr->castShadows && cam.IsVisible(mr->GetNode()->layer)) {
            anyCaster = true;
            break;
        }
    if (!anyCaster) return false;

    CascadeInput in;
    const Node& camNode = cam.node();
    in.cameraPosition = camNode.Position();
    in.cameraRotation = camNode.Rotation();
    in.fieldOfView = cam.fieldOfView;
    in.aspect = cam.aspect();
    in.nearClipPlane = cam.nearClipPlane;
    in.farClipPlane = cam.farClipPlane;
    in.orthographic = cam.orthographic;
    in.orthographicSize = cam.orthographicSize;
    in.lightRotation = light_->node().Rotation();
    in.shadowDistance = q.shadowDistance;
    in.cascades = q.shadowCascades;
    in.atlasSize = q.shadowResolution;
    in.shadowBias = light_->shadowBias;
    const CascadeFit fit = FitShadowCascades(in);
    if (fit.count == 0) return false;
    // The fit was given this same resolution as its atlas size, so its tile rectangles match the
    // texture. Asking for the atlas after the fit means a camera with no cascades allocates
    // nothing.
    if (!EnsureShadowAtlas(q.shadowResolution)) return false;

    const int n = fit.count;
    // DrawShadowCasters reads cascades_, not the local fit, so this copy has to come before that
    // call.
    std::copy(std::begin(fit.cascades), std::end(fit.cascades), std::begin(cascades_));
    cascadeSplits_ = fit.splits;
    shadowParams_ = {Mathf::Clamp01(light_->shadowStrength), static_cast<float>(n), fit.distance, 0};
    float offs[4] = {0, 0, 0, 0};
    // The bias is in texels, so each cascade turns it into its own world distance: with a bias of
    // 1.0, a texel of 0.02 units offsets by 0.02 and a coarser one of 0.1 by 0.1. Slots past the
    // last cascade stay 0.
    for (int i = 0; i < n; ++i) offs[i] = cascades_[i].worldTexel * light_->shadowNormalBias;
    shadowNormalOffset_ = {offs[0], offs[1], offs[2], offs[3]};

    if (!DrawShadowCasters(cam, n)) return false;
    cascadeCount_ = n;
    ++stats_.shadowMaps;
    return true;
}

bool GlRenderer::EnsureShadowAtlas(int res) {
    if (res == shadowResolution_ && shadowTexture_) return true;
    // The texture name survives a resize; glTexImage2D below replaces its storage, so the name is
    // generated just once unless a failure deleted it.
    if (!shadowTexture_) glGenTextures(1, &shadowTexture_);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, res, res, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    // Sampling returns the result of a depth comparison instead of the stored depth, which is what
    // a shadow sampler in a shader needs.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (!shadowFramebuffer_) glGenFramebuffers(1, &shadowFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
    const GLenum none = GL_NONE;
    // There is no colour attachment, so drawing and reading colour are switched off; desktop GL
    // can otherwise report the framebuffer as incomplete.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error("Shadows: the " + std::to_string(res) +
                   " shadow atlas cannot be drawn into; shadows are off");
        // Zeroing the names and the size keeps the early return at the top from accepting a dead
        // atlas; the next call builds everything again.
        glDeleteFramebuffers(1, &shadowFramebuffer_);
        glDeleteTextures(1, &shadowTexture_);
        shadowFramebuffer_ = shadowTexture_ = 0;
        shadowResolution_ = 0;
        return false;
    }
    shadowResolution_ = res;
    return true;
}

// Needs a successful EnsureShadowAtlas and filled cascades_. It leaves its framebuffer, viewport,
// program and most state set, so the next pass has to set its own.
bool GlRenderer::DrawShadowCasters(Camera& cam, int n) {
    const int res = shadowResolution_;
    const GpuProgram* prog = device_->Program(*depthShader_);
    if (!prog) return false;
    const GLint locModel = GlDevice::Location(*prog, EngineUniform::Model);
    const GLint locVp = GlDevice::Location(*prog, EngineUniform::ViewProjection);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
    // glClear obeys both the scissor box and the depth mask, so the two are set before it. The
    // single clear covers the whole atlas; clearing inside the loop would wipe tiles already
    // drawn.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, res, res);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    // Both faces cast: thin and open meshes still throw shadows; the slope bias keeps acne away.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(prog->program);
    for (int i = 0; i < n; ++i) {
        const Cascade& c = cascades_[i];
        // Geometry is clipped to the cascade's volume, which this viewport maps onto its tile, so
        // neighbouring tiles are not touched. Casters are not culled per cascade: 100 single-part
        // casters in 4 cascades cost 400 draws.
        glViewport(c.tileX, c.tileY, c.tileSize, c.tileSize);
        glUniformMatrix4fv(locVp, 1, GL_FALSE, c.viewProjection.m);
        for (MeshRenderer* mr : renderers_) {
            Node* node = mr->GetNode();
            if (!mr->castShadows || !cam.IsVisible(node->layer)) continue;
            MeshFilter* mf = mr->Filter();
            Mesh* mesh = mf ? mf->GetMesh() : nullptr;
            if (!mesh || !device_->BindMesh(*mesh)) continue;
            const Matrix4x4& model = node->LocalToWorld();
            glUniformMatrix4fv(locModel, 1, GL_FALSE, model.m);
            // A mesh without submeshes still gets one pass, using the whole index range set up
            // below.
            const int subs = std::max(mesh->SubMeshCount(), 1);
            for (int s = 0; s < subs; ++s) {
                Material* m = mr->MaterialFor(s);
                // Transparent materials cast nothing, while a missing material counts as opaque
                // and does cast.
                if (m && m->RenderQueueValue() >= RenderQueue::FirstTransparent) continue;
                if (mesh->IndexCount() == 0) {
                    glDrawArrays(GL_TRIANGLES, 0, mesh->VertexCount());
                } else {
                    SubMeshDescriptor sub{0, mesh->IndexCount(), MeshTopology::Triangles};
                    if (s < mesh->SubMeshCount()) sub = mesh->SubMesh(s);
                    if (sub.topology != MeshTopology::Triangles) continue;
                    // The start is clamped first because the room left for the count depends on
                    // it: with 300 indices, a start of 290 and a count of 30 draw 10.
                    sub.indexStart = std::clamp(sub.indexStart, 0, mesh->IndexCount());
                    sub.indexCount = std::clamp(sub.indexCount, 0, mesh->IndexCount() - sub.indexStart);
                    const bool small = mesh->GetIndexFormat() == IndexFormat::UInt16;
                    // With an index buffer bound, the last argument is a byte offset: index 300 is
                    // byte 600 for 16-bit indices and 1200 for 32-bit ones.
                    glDrawElements(GL_TRIANGLES, sub.indexCount, small ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                                   reinterpret_cast<const void*>(static_cast<uintptr_t>(sub.indexStart) *
                                                                 (small ? 2u : 4u)));
                }
                ++stats_.drawCalls;
            }
        }
    }
    // Polygon offset is global GL state and would shift the depth of later filled triangles if
    // left on.
    glDisable(GL_POLYGON_OFFSET_FILL);
    return true;
}

}  // namespace engine
