// The directional light's shadow atlas for one camera: the camera's view out to the shadow distance
// is cut into cascades; each gets a tile of the atlas (the whole atlas for one cascade, a quarter
// each otherwise), fitted around a bounding sphere of its slice and snapped to whole texels so the
// edges do not crawl as the camera moves.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Node.h"

namespace engine {

namespace {

constexpr float kCascadeEnds[4][4] = {
    {1, 1, 1, 1}, {0.25f, 1, 1, 1}, {0.1f, 0.3f, 1, 1}, {0.067f, 0.2f, 0.467f, 1}};

// How far behind each cascade's sphere (towards the light) casters are still caught.
constexpr float kCasterReach = 100;

}  // namespace

bool GlRenderer::RenderShadows(Camera& cam) {
    cascadeCount_ = 0;
    cascadeSplits_ = {1e9f, 1e9f, 1e9f, 1e9f};
    if (!light_ || light_->shadows == LightShadows::None) return false;
    const QualitySettings& q = frameQuality_;
    if (q.shadowResolution <= 0 || q.shadowDistance <= 0) return false;
    bool anyCaster = false;
    for (MeshRenderer* mr : renderers_)
        if (mr->castShadows && cam.IsVisible(mr->GetNode()->layer)) {
            anyCaster = true;
            break;
        }
    if (!anyCaster) return false;

    const float nearD = std::max(cam.nearClipPlane, 0.001f);
    const float dist = std::min(q.shadowDistance, cam.farClipPlane);
    if (dist <= nearD) return false;

    // Atlas.
    const int res = q.shadowResolution;
    if (res != shadowResolution_ || !shadowTexture_) {
        if (!shadowTexture_) glGenTextures(1, &shadowTexture_);
        glBindTexture(GL_TEXTURE_2D, shadowTexture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, res, res, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                     nullptr);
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
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::Error("Shadows: the " + std::to_string(res) +
                       " shadow atlas cannot be drawn into; shadows are off");
            glDeleteFramebuffers(1, &shadowFramebuffer_);
            glDeleteTextures(1, &shadowTexture_);
            shadowFramebuffer_ = shadowTexture_ = 0;
            shadowResolution_ = 0;
            return false;
        }
        shadowResolution_ = res;
    }

    const int n = std::clamp(q.shadowCascades, 1, 4);
    const int tile = n == 1 ? res : res / 2;
    const Node& camNode = cam.node();
    const Vector3 camPos = camNode.Position();
    const Quaternion camRot = camNode.Rotation();
    const Quaternion lightRot = light_->node().Rotation();
    const Quaternion toLight = Quaternion::Inverse(lightRot);
    const float t = std::tan(cam.fieldOfView * Mathf::Deg2Rad * 0.5f), a = cam.aspect();

    float prev = nearD;
    for (int i = 0; i < n; ++i) {
        Cascade& c = cascades_[i];
        const float zn = prev, zf = nearD + (dist - nearD) * kCascadeEnds[n - 1][i];
        // Bounding sphere of the slice [zn, zf]: centre on the view axis.
        float zc, radius;
        if (cam.orthographic) {
            const float h2 = cam.orthographicSize * cam.orthographicSize * (a * a + 1);
            zc = (zn + zf) * 0.5f;
            radius = std::sqrt(h2 + (zf - zc) * (zf - zc));
        } else {
            const float hn2 = zn * zn * t * t * (a * a + 1), hf2 = zf * zf * t * t * (a * a + 1);
            zc = (zn + zf) * 0.5f + (hf2 - hn2) / (2 * (zf - zn));
            if (zc > zf) zc = zf;
            radius = std::sqrt(hf2 + (zf - zc) * (zf - zc));
        }
        radius = std::ceil(radius * 16) / 16;
        const float texel = 2 * radius / static_cast<float>(tile);
        Vector3 centre = toLight * (camPos + camRot * Vector3(0, 0, zc));
        centre.x = std::floor(centre.x / texel) * texel;
        centre.y = std::floor(centre.y / texel) * texel;
        const Matrix4x4 view = Matrix4x4::TRS(lightRot * centre, lightRot, Vector3::One()).Inverse();
        const float back = radius + kCasterReach;
        const Matrix4x4 proj = Matrix4x4::Orthographic(-radius, radius, -radius, radius, -back, radius);
        c.viewProjection = proj * view;
        c.tileX = n == 1 ? 0 : (i % 2) * tile;
        c.tileY = n == 1 ? 0 : (i / 2) * tile;
        c.tileSize = tile;
        c.farDepth = zf;
        c.worldTexel = texel;
        // Clip space to this tile's uvs; depth to 0..1, moved towards the light by the bias.
        const float s = 0.5f * static_cast<float>(tile) / static_cast<float>(res);
        Matrix4x4 bias = Matrix4x4::Identity();
        bias.At(0, 0) = s;
        bias.At(0, 3) = s + static_cast<float>(c.tileX) / static_cast<float>(res);
        bias.At(1, 1) = s;
        bias.At(1, 3) = s + static_cast<float>(c.tileY) / static_cast<float>(res);
        bias.At(2, 2) = 0.5f;
        bias.At(2, 3) = 0.5f - light_->shadowBias / (back + radius);
        c.sampling = bias * c.viewProjection;
        prev = zf;
    }
    cascadeSplits_ = {cascades_[0].farDepth, n > 1 ? cascades_[1].farDepth : 1e9f,
                      n > 2 ? cascades_[2].farDepth : 1e9f, n > 3 ? cascades_[3].farDepth : 1e9f};
    shadowParams_ = {Mathf::Clamp01(light_->shadowStrength), static_cast<float>(n), dist, 0};
    float offs[4] = {0, 0, 0, 0};
    for (int i = 0; i < n; ++i) offs[i] = cascades_[i].worldTexel * light_->shadowNormalBias;
    shadowNormalOffset_ = {offs[0], offs[1], offs[2], offs[3]};

    // Draw the casters.
    const GpuProgram* prog = device_->Program(*depthShader_);
    if (!prog) return false;
    const GLint locModel = GlDevice::Location(*prog, EngineUniform::Model);
    const GLint locVp = GlDevice::Location(*prog, EngineUniform::ViewProjection);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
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
        glViewport(c.tileX, c.tileY, c.tileSize, c.tileSize);
        glUniformMatrix4fv(locVp, 1, GL_FALSE, c.viewProjection.m);
        for (MeshRenderer* mr : renderers_) {
            Node* node = mr->GetNode();
            if (!mr->castShadows || !cam.IsVisible(node->layer)) continue;
            auto* mf = node->GetComponent<MeshFilter>();
            Mesh* mesh = mf ? mf->GetMesh() : nullptr;
            if (!mesh || !device_->BindMesh(*mesh)) continue;
            Matrix4x4 model = node->LocalToWorld();
            glUniformMatrix4fv(locModel, 1, GL_FALSE, model.m);
            const int subs = std::max(mesh->SubMeshCount(), 1);
            for (int s = 0; s < subs; ++s) {
                Material* m = mr->MaterialFor(s);
                if (m && m->RenderQueueValue() >= RenderQueue::FirstTransparent) continue;
                if (mesh->IndexCount() == 0) {
                    glDrawArrays(GL_TRIANGLES, 0, mesh->VertexCount());
                } else {
                    SubMeshDescriptor sub{0, mesh->IndexCount(), MeshTopology::Triangles};
                    if (s < mesh->SubMeshCount()) sub = mesh->SubMesh(s);
                    if (sub.topology != MeshTopology::Triangles) continue;
                    sub.indexStart = std::clamp(sub.indexStart, 0, mesh->IndexCount());
                    sub.indexCount = std::clamp(sub.indexCount, 0, mesh->IndexCount() - sub.indexStart);
                    const bool small = mesh->GetIndexFormat() == IndexFormat::UInt16;
                    glDrawElements(GL_TRIANGLES, sub.indexCount, small ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                                   reinterpret_cast<const void*>(static_cast<uintptr_t>(sub.indexStart) *
                                                                 (small ? 2u : 4u)));
                }
                ++stats_.drawCalls;
            }
        }
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    cascadeCount_ = n;
    ++stats_.shadowMaps;
    return true;
}

}  // namespace engine
