/*
 * Draws one frame with OpenGL: it gathers the visible objects of all loaded scenes, renders each
 * camera in depth order, runs overlay passes and copies the result to the display. Cameras draw
 * into a scene target that may be scaled or multisampled, and that is then resolved and stretched
 * into a final target of screen size. Every mesh, sky and full-screen draw ends in one routine
 * that picks the program, sets GL state and writes the uniforms. Collected lists, environment,
 * light and quality are members refilled each frame, so Render has to set them up before cameras
 * are drawn. Blits and read-back share the final target.
 */
#include "engine/render/GlRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/core/Time.h"
#include "engine/platform/Display.h"
#include "engine/platform/Gl.h"
#include "engine/platform/Screen.h"
#include "engine/render/BuiltinShaders.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {

// Gives an overlay pass a pixel-based drawing surface and forwards its draws to the renderer. It
// holds references and a raw camera pointer, so it must not outlive the RunOverlays call that
// builds it on the stack.
class GlOverlayContext final : public OverlayContext {
public:
    GlOverlayContext(GlRenderer& r, const Camera* cam, int w, int h, Rect viewport, float scale)
        : renderer_(r), camera_(cam), width_(w), height_(h), viewport_(viewport), scale_(scale) {
        // One unit is one logical pixel, and depths from -1000 to 1000 are accepted so that passes
        // can use z freely.
        projection_ =
            Matrix4x4::Orthographic(0, static_cast<float>(w), 0, static_cast<float>(h), -1000, 1000);
        // With an identity view, the combined matrix equals the projection and needs no
        // multiplication.
        view_.view = Matrix4x4::Identity();
        view_.projection = projection_;
        view_.viewProjection = projection_;
        view_.width = static_cast<float>(w);
        view_.height = static_cast<float>(h);
        // Makes ApplyState switch off depth testing and depth writes, so overlay draws stack
        // purely in the order they are issued.
        view_.overlay = true;
    }
    Renderer& GetRenderer() override { return renderer_; }
    const Camera* GetCamera() const override { return camera_; }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    const Matrix4x4& Projection() const override { return projection_; }
    void DrawMesh(const Mesh& mesh, Material& material, const Matrix4x4& model, const Texture* mainTexture,
                  int subMesh) override {
        renderer_.DrawMesh(view_, mesh, subMesh, material, model, mainTexture, false);
    }
    // Passes give the rectangle in logical pixels; the stored viewport and scale turn it into
    // target pixels.
    void SetScissor(const Rect& pixels) override { renderer_.SetScissor(pixels, viewport_, scale_); }
    void ClearScissor() override { glDisable(GL_SCISSOR_TEST); }

private:
    GlRenderer& renderer_;
    const Camera* camera_;
    // Size in logical pixels, while viewport_ is in target pixels; scale_ is the number of target
    // pixels per logical one.
    int width_, height_;
    Rect viewport_;
    float scale_;
    Matrix4x4 projection_;
    GlRenderer::View view_;
};

// Turns a camera's normalised rectangle into whole target pixels, clamped to the target. The edges
// are rounded, not the size, so neighbours meet exactly: at width 101, a camera over 0 to 0.5 gets
// pixels 0 to 51 and one over 0.5 to 1 gets 51 to 101, with no gap or overlap.
Rect ViewportOf(const Camera& cam, int tw, int th) {
    auto w = static_cast<float>(tw), h = static_cast<float>(th);
    const Rect& r = cam.rect;
    float x0 = std::round(Mathf::Clamp01(r.x) * w), y0 = std::round(Mathf::Clamp01(r.y) * h);
    float x1 = std::round(Mathf::Clamp01(r.x + r.width) * w),
          y1 = std::round(Mathf::Clamp01(r.y + r.height) * h);
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

// Needs a current GL context, because it sets context state and creates a texture right away.
GlRenderer::GlRenderer(Display& display, const std::string& shaderDirectory)
    : Renderer(shaderDirectory), display_(display), context_(display.GraphicsWatch()) {
    device_ = std::make_unique<GlDevice>(context_, display.IsGles());
    // Built-in shaders serve as fallbacks and helpers: the error shader stands in for a program
    // that fails to link, and the copy material is what Blit uses when it is given none.
    errorShader_ = BuiltinShaders::Error();
    depthShader_ = BuiltinShaders::Depth();
    skyShader_ = BuiltinShaders::Sky();
    copyShader_ = BuiltinShaders::Copy();
    errorMaterial_ = std::make_shared<Material>(errorShader_, "Error");
    skyMaterial_ = std::make_shared<Material>(skyShader_, "Sky");
    copyMaterial_ = std::make_shared<Material>(copyShader_, "Copy");
    fullScreenQuad_ = CreateScreenGrid(1, 1);

    // Values shaders read for attributes a mesh does not have (context state, set once).
    for (int a = 0; a < kVertexAttributeCount; ++a) glVertexAttrib4f(static_cast<GLuint>(a), 0, 0, 0, 1);
    // These two calls have to follow the loop, which has just written (0, 0, 0, 1) to every
    // attribute. White leaves colours unchanged when a shader multiplies by the vertex colour.
    glVertexAttrib4f(static_cast<GLuint>(VertexAttribute::Color), 1, 1, 1, 1);
    glVertexAttrib4f(static_cast<GLuint>(VertexAttribute::Normal), 0, 0, -1, 0);
    // Left-handed world, clockwise front faces.
    glFrontFace(GL_CW);

    // Sampled when shadows are off so that the shadow sampler always has a depth texture.
    glGenTextures(1, &dummyShadowTexture_);
    // The single texel holds the largest depth, 1.0. With the LEQUAL comparison any reference
    // depth up to 1 passes, so every lookup reports fully lit.
    glBindTexture(GL_TEXTURE_2D, dummyShadowTexture_);
    const uint32_t one = 0xffffffffu;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 1, 1, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, &one);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    // The default minification filter expects mipmaps; with only level 0 present the texture would
    // be incomplete and could not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

// GL names die with their context, so once it is gone there is nothing to delete and no context to
// make GL calls in.
GlRenderer::~GlRenderer() {
    if (!context_.Alive()) return;
    if (shadowFramebuffer_) glDeleteFramebuffers(1, &shadowFramebuffer_);
    if (shadowTexture_) glDeleteTextures(1, &shadowTexture_);
    if (dummyShadowTexture_) glDeleteTextures(1, &dummyShadowTexture_);
}

// ---------------------------------------------------------------------------------------------
// Gathering

void GlRenderer::Collect(SceneManager& scenes) {
    // Clearing keeps the vectors' capacity, so a steady scene does not allocate here each frame.
    // The raw pointers collected are meant for this frame only.
    cameras_.clear();
    renderers_.clear();
    effects_.clear();
    light_ = nullptr;
    // Starts from the renderer's own settings, which stay in force when no drawn environment is
    // found.
    frameEnvironment_ = environment_;
    // The active scene's sun and environment come first; without one, scene order decides.
    bool activeEnvironment = false;
    if (Scene* active = scenes.GetActiveScene())
        if (const auto* system = active->GetSystem<RenderSystem>()) {
            // The two rules differ: the first drawn light wins, because later ones see light_
            // already set, while the last drawn environment wins, because each one overwrites the
            // previous.
            for (Light* l : system->Lights())
                if (!light_ && l->IsDrawn()) light_ = l;
            for (RenderEnvironment* env : system->Environments())
                if (env->IsDrawn()) {
                    frameEnvironment_ = env->settings;
                    activeEnvironment = true;
                }
        }
    // This visits the active scene again for its cameras, renderers and effects. Its light cannot
    // be replaced, as light_ is already set, and activeEnvironment keeps other scenes from
    // overriding its environment.
    for (size_t s = 0; s < scenes.SceneCount(); ++s) {
        const auto* system = scenes.GetScene(s)->GetSystem<RenderSystem>();
        if (!system) continue;
        for (Camera* cam : system->Cameras())
            if (cam->IsDrawn()) cameras_.push_back(cam);
        for (Light* l : system->Lights())
            if (!light_ && l->IsDrawn()) light_ = l;
        if (!activeEnvironment)
            for (RenderEnvironment* env : system->Environments())
                if (env->IsDrawn()) frameEnvironment_ = env->settings;
        for (MeshRenderer* mr : system->Renderers())
            if (mr->IsDrawn()) renderers_.push_back(mr);
        for (ParticleEffect* fx : system->Effects())
            if (fx->IsDrawn() && fx->IsPlaying()) effects_.push_back(fx);
    }
    // Insertion sort: stable (scene order breaks ties) and allocation-free.
    for (size_t i = 1; i < cameras_.size(); ++i)
        for (size_t j = i; j > 0 && cameras_[j]->depth < cameras_[j - 1]->depth; --j)
            std::swap(cameras_[j], cameras_[j - 1]);
}

// ---------------------------------------------------------------------------------------------
// Frame

void GlRenderer::EnsureScreenTargets(int w, int h, int sw, int sh, int samples) {
    // The final target always has the screen's size. A size change replaces the object, so
    // pointers to the old one must not be kept.
    if (!finalTarget_ || finalTarget_->width() != w || finalTarget_->height() != h) {
        finalTarget_ = std::make_shared<RenderTexture>(RenderTextureDescriptor{w, h});
        finalTarget_->name = "Screen";
    }
    // At full scale without multisampling, cameras draw straight into the final target, which
    // saves a second texture and the copy at the end of the frame. Render recognises this case by
    // comparing the two pointers.
    if (sw == w && sh == h && samples == 1) {
        sceneTarget_.reset();
        screenTarget_ = finalTarget_.get();
        return;
    }
    if (!sceneTarget_ || sceneTarget_->width() != sw || sceneTarget_->height() != sh ||
        sceneTarget_->antiAliasing() != samples) {
        RenderTextureDescriptor d{sw, sh};
        d.msaaSamples = samples;
        sceneTarget_ = std::make_shared<RenderTexture>(d);
        sceneTarget_->name = "SceneColor";
    }
    // A plain pointer into whichever shared pointer is in use, so it must be set again whenever
    // either target is replaced.
    screenTarget_ = sceneTarget_.get();
}

// The order is fixed: quality decides the target sizes, targets must exist before cameras draw,
// and screen overlays come after the upscale so that they are drawn at full resolution.
void GlRenderer::Render(SceneManager& scenes) {
    ++stats_.frame;
    stats_.cameras = stats_.drawCalls = stats_.shadowMaps = 0;
    // Works on a copy limited to what the device supports, so the requested quality_ stays as it
    // was set.
    frameQuality_ = quality_.Sanitized(device_->MaxSamples());
    const int w = std::max(Screen::width(), 1), h = std::max(Screen::height(), 1);
    // At a render scale of 0.5, a 1920 by 1080 screen gives a scene of 960 by 540. The lower bound
    // of 1 keeps a tiny scale from asking for an empty texture.
    const int sw = std::max(1, static_cast<int>(std::lround(w * frameQuality_.renderScale)));
    const int sh = std::max(1, static_cast<int>(std::lround(h * frameQuality_.renderScale)));
    EnsureScreenTargets(w, h, sw, sh, frameQuality_.antiAliasing);
    // Without usable targets the whole frame is dropped before anything is collected or presented.
    if (!device_->EnsureTarget(*finalTarget_) || !device_->EnsureTarget(*screenTarget_)) return;
    Collect(scenes);

    // Parts of the screen no camera covers stay black.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, device_->DrawFramebuffer(*screenTarget_));
    glViewport(0, 0, screenTarget_->width(), screenTarget_->height());
    // glClear obeys the depth mask, and an overlay or a material without depth writes may have
    // left it off; the depth clear would then do nothing.
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    for (Camera* cam : cameras_) RenderCamera(*cam, *screenTarget_);

    if (screenTarget_ != finalTarget_.get()) {
        // Resolving comes first because GL rejects a scaled blit from a multisampled framebuffer.
        // The blit then reads the resolved framebuffer and filters linearly between the two sizes.
        device_->Resolve(*sceneTarget_);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneTarget_->Target().framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, finalTarget_->Target().framebuffer);
        glBlitFramebuffer(0, 0, sw, sh, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    }

    // A null camera selects the passes not tied to any camera; at scale 1 their logical pixels are
    // the final target's pixels.
    glBindFramebuffer(GL_FRAMEBUFFER, finalTarget_->Target().framebuffer);
    RunOverlays(nullptr, Rect(0, 0, static_cast<float>(w), static_cast<float>(h)), 1.0f);

    // A negative output framebuffer skips both copy and present; the image then stays in the final
    // target, where ReadPixels can fetch it.
    if (display_.OutputFramebuffer() >= 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, finalTarget_->Target().framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(display_.OutputFramebuffer()));
        glBlitFramebuffer(0, 0, w, h, 0, 0, display_.OutputWidth(), display_.OutputHeight(),
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        display_.Present();
    }
    stats_.bufferAllocations = device_->BufferAllocations();
    stats_.bufferUpdates = device_->BufferUpdates();

    // The check is made once per frame, so an error can come from any GL call since the last one.
    // Only the first is logged, to avoid a warning on every frame.
    GLenum err = glGetError();
    if (err != GL_NO_ERROR && !warnedGlError_) {
        warnedGlError_ = true;
        char buf[16];
        snprintf(buf, sizeof buf, "0x%04x", err);
        Log::Warning(std::string("Renderer: GL error ") + buf + " during frame " +
                     std::to_string(stats_.frame));
    }
}

// Draws one camera into its own texture or the shared screen target: shadows, clear, sorted
// meshes, particles, then the camera's overlays.
void GlRenderer::RenderCamera(Camera& cam, RenderTexture& screenTarget) {
    RenderTexture* target = cam.targetTexture ? cam.targetTexture.get() : &screenTarget;
    if (!device_->EnsureTarget(*target)) return;
    Node* camNode = cam.GetNode();
    const Rect vp = ViewportOf(cam, target->width(), target->height());
    // Edges are whole numbers, so this catches a rectangle that rounds to nothing or lies outside
    // the target. It also keeps the 1 / width and 1 / height sent to shaders finite.
    if (vp.width < 1 || vp.height < 1) return;
    // Done before the camera's framebuffer, viewport and scissor are set, so whatever this pass
    // leaves in them is overwritten below.
    RenderShadows(cam);

    glBindFramebuffer(GL_FRAMEBUFFER, device_->DrawFramebuffer(*target));
    const auto vx = static_cast<GLint>(vp.x), vy = static_cast<GLint>(vp.y);
    const auto vw = static_cast<GLsizei>(vp.width), vh = static_cast<GLsizei>(vp.height);
    glViewport(vx, vy, vw, vh);
    // glClear ignores the viewport but respects the scissor; without it, a split-screen camera
    // would clear the whole target.
    glEnable(GL_SCISSOR_TEST);
    glScissor(vx, vy, vw, vh);

    View v;
    v.view = cam.worldToCameraMatrix();
    v.projection = cam.projectionMatrix();
    v.viewProjection = v.projection * v.view;
    v.cameraPosition = camNode->Position();
    v.width = vp.width;
    v.height = vp.height;

    glDepthMask(GL_TRUE);
    switch (cam.clearFlags) {
        case CameraClearFlags::Skybox:
            // Only depth is cleared, as colour is left to the sky drawn next.
            glClear(GL_DEPTH_BUFFER_BIT);
            DrawSky(v);
            break;
        case CameraClearFlags::SolidColor: {
            const Color& c = cam.backgroundColor;
            glClearColor(c.r, c.g, c.b, c.a);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        }
        // Keeps the colours drawn by earlier cameras while letting this one draw over them
        // regardless of their depth.
        case CameraClearFlags::Depth:
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClearFlags::Nothing:
            break;
    }

    const Vector3 camPos = camNode->Position(), camFwd = camNode->Forward();
    items_.clear();
    for (MeshRenderer* mr : renderers_) {
        Node* n = mr->GetNode();
        if (!cam.IsVisible(n->layer)) continue;
        MeshFilter* mf = mr->Filter();
        Mesh* mesh = mf ? mf->GetMesh() : nullptr;
        if (!mesh) continue;
        const Matrix4x4& model = n->LocalToWorld();
        Vector3 center = model.MultiplyPoint3x4(mesh->bounds.center);
        // Distance is measured along the view direction, not as a straight line, and from the
        // centre of the mesh bounds. A point 3 to the side and 4 ahead counts as 4.
        float dist = Vector3::Dot(center - camPos, camFwd);
        // A mesh that lists no submeshes still gets one item; DrawMesh then finds no submesh 0 and
        // draws the full index range.
        int subs = std::max(mesh->SubMeshCount(), 1);
        for (int s = 0; s < subs; ++s) {
            Material* m = mr->MaterialFor(s);
            if (!m) m = errorMaterial_.get();
            // Resolves the material's shader if needed and yields the program id, which the sort
            // uses to group draws.
            const GpuProgram& p = ProgramFor(*m);
            items_.push_back({mr, mesh, s, m, &model, m->RenderQueueValue(), dist, p.program});
        }
    }
    // Queues go in ascending order. Within a transparent queue, far items come first so that
    // blending layers correctly: distance 9 before 5. Below that, items are grouped by program to
    // save switches, then near comes first so hidden pixels fail the depth test early: 5 before 9.
    // The last line breaks ties, so equal items do not swap places while the renderers stay where
    // they are in memory.
    std::sort(items_.begin(), items_.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.queue >= RenderQueue::FirstTransparent) {
            if (a.distance != b.distance) return a.distance > b.distance;
        } else {
            if (a.program != b.program) return a.program < b.program;
            if (a.distance != b.distance) return a.distance < b.distance;
        }
        return a.renderer < b.renderer || (a.renderer == b.renderer && a.subMesh < b.subMesh);
    });
    for (auto& it : items_)
        DrawMesh(v, *it.mesh, it.subMesh, *it.material, *it.model, nullptr, it.renderer->receiveShadows);
    if (!effects_.empty()) DrawSparks(v, cam);

    glDisable(GL_SCISSOR_TEST);
    const Rect logical = cam.pixelRect();
    // Relates target pixels to the camera's logical pixels: a viewport 960 wide for a logical
    // width of 1920 gives 0.5. An empty logical rectangle falls back to 1 to avoid dividing by
    // zero.
    const float scale = logical.width > 0 ? vp.width / logical.width : 1.0f;
    RunOverlays(&cam, vp, scale);
    // Comes after the overlays so that they end up in the texture too. The shared screen target is
    // resolved once in Render, after all cameras.
    if (target != &screenTarget) device_->Resolve(*target);
    ++stats_.cameras;
}

void GlRenderer::DrawSky(const View& v) {
    View sky = v;
    sky.overlay = false;
    DrawMesh(sky, *fullScreenQuad_, 0, *skyMaterial_, Matrix4x4::Identity(), nullptr, false);
}

// Runs the passes registered for exactly this camera, lowest order first. The insertion sort keeps
// registration order among equals.
void GlRenderer::RunOverlays(const Camera* camera, const Rect& viewport, float scale) {
    overlayOrder_.clear();
    for (OverlayPass* p : overlays_)
        if (p->OverlayCamera() == camera) overlayOrder_.push_back(p);
    if (overlayOrder_.empty()) return;
    for (size_t i = 1; i < overlayOrder_.size(); ++i)
        for (size_t j = i; j > 0 && overlayOrder_[j]->OverlayOrder() < overlayOrder_[j - 1]->OverlayOrder();
             --j)
            std::swap(overlayOrder_[j], overlayOrder_[j - 1]);
    int w = static_cast<int>(std::lround(viewport.width / scale)),
        h = static_cast<int>(std::lround(viewport.height / scale));
    // The camera's own logical size replaces the one computed from the viewport, which was rounded
    // to whole target pixels and could be slightly off when scaled back.
    if (camera) {
        Rect logical = camera->pixelRect();
        w = static_cast<int>(logical.width);
        h = static_cast<int>(logical.height);
    }
    glViewport(static_cast<GLint>(viewport.x), static_cast<GLint>(viewport.y),
               static_cast<GLsizei>(viewport.width), static_cast<GLsizei>(viewport.height));
    GlOverlayContext ctx(*this, camera, std::max(w, 1), std::max(h, 1), viewport, scale);
    for (OverlayPass* p : overlayOrder_) p->DrawOverlay(ctx);
    // A pass may return with its scissor still on, which would clip later clears and blits.
    glDisable(GL_SCISSOR_TEST);
}

void GlRenderer::SetScissor(const Rect& px, const Rect& viewport, float scale) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<GLint>(std::floor(viewport.x + px.x * scale)),
              static_cast<GLint>(std::floor(viewport.y + px.y * scale)),
              static_cast<GLsizei>(std::ceil(std::max(px.width, 0.0f) * scale)),
              static_cast<GLsizei>(std::ceil(std::max(px.height, 0.0f) * scale)));
}

// ---------------------------------------------------------------------------------------------
// Draws

const GpuProgram& GlRenderer::ProgramFor(Material& m) {
    // Shaders are looked up by name on first use and then stay with the material.
    if (!m.GetShader()) m.ResolveShader(shaders_.Find(m.ShaderName()));
    if (const GpuProgram* p = device_->Program(*m.GetShader())) return *p;
    // Static so that the returned reference stays valid even when the error shader has failed as
    // well.
    static const GpuProgram none;
    const GpuProgram* e = device_->Program(*errorShader_);
    return e ? *e : none;
}

// Sets every state that differs between materials, so no draw depends on what the previous one
// left behind.
void GlRenderer::ApplyState(const RenderState& st, bool overlay) {
    switch (st.blend) {
        case BlendMode::Off:
            glDisable(GL_BLEND);
            break;
        case BlendMode::Alpha:
            glEnable(GL_BLEND);
            // Alpha has its own factors so that coverage builds up: 0.5 over 0.5 gives 0.5 + 0.5 *
            // 0.5 = 0.75. Using the colour factors for alpha would give 0.5 and make the target
            // too transparent.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendMode::Premultiplied:
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendMode::Additive:
            glEnable(GL_BLEND);
            // Adds colour weighted by source alpha and leaves the target's alpha alone.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            break;
        case BlendMode::Multiply:
            glEnable(GL_BLEND);
            // The result is source times target colour, again with the target's alpha kept.
            glBlendFuncSeparate(GL_DST_COLOR, GL_ZERO, GL_ZERO, GL_ONE);
            break;
    }
    if (st.cull == CullMode::Off) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(st.cull == CullMode::Front ? GL_FRONT : GL_BACK);
    }
    if (overlay) {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        return;
    }
    glEnable(GL_DEPTH_TEST);
    // Always is done with a comparison function and not by disabling the test, since GL writes no
    // depth while the test is off.
    glDepthFunc(st.zTest == DepthTest::Always ? GL_ALWAYS
                                              : (st.zTest == DepthTest::Less ? GL_LESS : GL_LEQUAL));
    glDepthMask(st.zWrite ? GL_TRUE : GL_FALSE);
}

// The common end of all mesh draws in this file. A failed program is replaced by the error shader,
// and an empty mesh or a failed error shader results in no draw at all.
void GlRenderer::DrawMesh(const View& v, const Mesh& mesh, int subMesh, Material& material,
                          const Matrix4x4& model, const Texture* mainTexture, bool receiveShadows) {
    if (!material.GetShader()) material.ResolveShader(shaders_.Find(material.ShaderName()));
    const GpuProgram* p = device_->Program(*material.GetShader());
    RenderState st = material.EffectiveState();
    if (!p) {
        p = device_->Program(*errorShader_);
        // The state has to change along with the program, or the error colour would be blended or
        // culled by the broken material's settings.
        st = errorShader_->State();
        if (!p) return;
    }
    if (!device_->BindMesh(mesh)) return;
    ApplyState(st, v.overlay);
    // Must precede both uniform calls, because glUniform writes to the program in use.
    glUseProgram(p->program);
    SetEngineUniforms(*p, v, model, receiveShadows);
    SetMaterialUniforms(*p, material, mainTexture);

    if (mesh.IndexCount() == 0) {
        glDrawArrays(GL_TRIANGLES, 0, mesh.VertexCount());
    } else {
        // Covers the full index buffer as triangles, and applies when the submesh number is out of
        // range.
        SubMeshDescriptor sub{0, mesh.IndexCount(), MeshTopology::Triangles};
        if (subMesh >= 0 && subMesh < mesh.SubMeshCount()) sub = mesh.SubMesh(subMesh);
        // Keeps the range inside the index buffer: with 300 indices, a start of 290 and a count of
        // 30 are cut to 10. The start is clamped first, as the limit for the count depends on it.
        sub.indexStart = std::clamp(sub.indexStart, 0, mesh.IndexCount());
        sub.indexCount = std::clamp(sub.indexCount, 0, mesh.IndexCount() - sub.indexStart);
        const bool small = mesh.GetIndexFormat() == IndexFormat::UInt16;
        GLenum mode = sub.topology == MeshTopology::Lines
                          ? GL_LINES
                          : (sub.topology == MeshTopology::Points ? GL_POINTS : GL_TRIANGLES);
        // GL takes the start as a byte offset passed as a pointer: index 6 lies at byte 12 with
        // 16-bit indices and at byte 24 with 32-bit ones.
        glDrawElements(
            mode, sub.indexCount, small ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
            reinterpret_cast<const void*>(static_cast<uintptr_t>(sub.indexStart) * (small ? 2u : 4u)));
    }
    ++stats_.drawCalls;
}

// Walks the uniforms the linked program really has, so costly values such as matrix inverses are
// computed only for shaders that use them.
void GlRenderer::SetEngineUniforms(const GpuProgram& p, const View& v, const Matrix4x4& model,
                                   bool receiveShadows) {
    const RenderSettings& env = frameEnvironment_;
    for (const GpuUniform& u : p.uniforms) {
        if (u.engineSlot < 0) continue;
        const GLint loc = u.location;
        switch (static_cast<EngineUniform>(u.engineSlot)) {
            case EngineUniform::Model:
                glUniformMatrix4fv(loc, 1, GL_FALSE, model.m);
                break;
            case EngineUniform::View:
                glUniformMatrix4fv(loc, 1, GL_FALSE, v.view.m);
                break;
            case EngineUniform::Projection:
                glUniformMatrix4fv(loc, 1, GL_FALSE, v.projection.m);
                break;
            case EngineUniform::ViewProjection:
                glUniformMatrix4fv(loc, 1, GL_FALSE, v.viewProjection.m);
                break;
            case EngineUniform::InverseViewProjection: {
                Matrix4x4 inv = v.viewProjection.Inverse();
                glUniformMatrix4fv(loc, 1, GL_FALSE, inv.m);
                break;
            }
            case EngineUniform::NormalMatrix: {
                // The inverse transpose keeps normals perpendicular to surfaces under uneven
                // scaling: a model stretched by 2 in x scales the normal's x by 0.5. Translation
                // is dropped by taking just the upper 3 by 3 part.
                Matrix4x4 n = model.Inverse().Transposed();
                const float m3[9] = {n.m[0], n.m[1], n.m[2], n.m[4], n.m[5], n.m[6], n.m[8], n.m[9], n.m[10]};
                glUniformMatrix3fv(loc, 1, GL_FALSE, m3);
                break;
            }
            case EngineUniform::CameraPosition:
                glUniform3f(loc, v.cameraPosition.x, v.cameraPosition.y, v.cameraPosition.z);
                break;
            case EngineUniform::ScreenParams:
                glUniform4f(loc, v.width, v.height, 1 / v.width, 1 / v.height);
                break;
            case EngineUniform::LightDirection: {
                // The light's forward axis is negated, so the vector points from the surface
                // towards the light. Without a light it points up, and the colour below is black.
                Vector3 d = light_ ? -light_->node().Forward() : Vector3(0, 1, 0);
                glUniform3f(loc, d.x, d.y, d.z);
                break;
            }
            case EngineUniform::LightColor: {
                Color c = light_ ? light_->color * light_->intensity : Color(0, 0, 0, 0);
                glUniform3f(loc, c.r, c.g, c.b);
                break;
            }
            case EngineUniform::AmbientColor:
                glUniform3f(loc, env.ambientLight.r, env.ambientLight.g, env.ambientLight.b);
                break;
            case EngineUniform::FogColor:
                glUniform3f(loc, env.fogColor.r, env.fogColor.g, env.fogColor.b);
                break;
            case EngineUniform::FogParams:
                // Holds the end beyond the start so that a shader can divide by the distance
                // between them: a start and end of 10 are sent as 10 and 10.001.
                glUniform4f(loc, env.fogStartDistance,
                            std::max(env.fogEndDistance, env.fogStartDistance + 0.001f),
                            env.fog ? 1.0f : 0.0f, 0);
                break;
            case EngineUniform::ShadowMap:
                glActiveTexture(GL_TEXTURE0);
                // The real map is bound only when cascades were drawn; otherwise the one-texel
                // texture stands in.
                glBindTexture(GL_TEXTURE_2D, cascadeCount_ > 0 ? shadowTexture_ : dummyShadowTexture_);
                break;
            case EngineUniform::ShadowMatrix: {
                // Four matrices of 16 floats back to back, as GL expects for an array. Shaders
                // that declare fewer receive just the first ones.
                float mats[4 * 16];
                for (int i = 0; i < 4; ++i)
                    std::copy(std::begin(cascades_[i].sampling.m), std::end(cascades_[i].sampling.m),
                              mats + i * 16);
                glUniformMatrix4fv(loc, std::min(u.count, 4), GL_FALSE, mats);
                break;
            }
            case EngineUniform::CascadeSplits:
                glUniform4f(loc, cascadeSplits_.x, cascadeSplits_.y, cascadeSplits_.z, cascadeSplits_.w);
                break;
            case EngineUniform::ShadowParams:
                // A zero in the first component marks a draw that receives no shadows, so one
                // program can serve both kinds of renderer.
                glUniform4f(loc, receiveShadows ? shadowParams_.x : 0, static_cast<float>(cascadeCount_),
                            shadowParams_.z, shadowParams_.w);
                break;
            case EngineUniform::ShadowNormalOffset:
                glUniform4f(loc, shadowNormalOffset_.x, shadowNormalOffset_.y, shadowNormalOffset_.z,
                            shadowNormalOffset_.w);
                break;
            case EngineUniform::SkyTop:
                glUniform3f(loc, env.skyTopColor.r, env.skyTopColor.g, env.skyTopColor.b);
                break;
            case EngineUniform::SkyHorizon:
                glUniform3f(loc, env.skyHorizonColor.r, env.skyHorizonColor.g, env.skyHorizonColor.b);
                break;
            case EngineUniform::SkyGround:
                glUniform3f(loc, env.skyGroundColor.r, env.skyGroundColor.g, env.skyGroundColor.b);
                break;
            case EngineUniform::Time: {
                auto t = static_cast<float>(Time::time());
                glUniform4f(loc, t, std::sin(t), std::cos(t), static_cast<float>(Time::frameCount()));
                break;
            }
            case EngineUniform::Count:
                break;
        }
    }
}

void GlRenderer::BindTexture(int unit, const Texture* t) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    // The unit is selected before this call, but the bind follows it, so any texture bound during
    // an upload is replaced. A missing or unusable texture becomes white, which leaves a
    // multiplied colour unchanged.
    GLuint name = t ? device_->TextureName(*t) : 0;
    if (!name) name = device_->TextureName(*Texture2D::White());
    glBindTexture(GL_TEXTURE_2D, name);
}

// Writes each non-engine uniform of a supported type on every draw, even when the material lacks
// it. Uniform values persist in the program, so a skipped one would keep the value of the last
// material that used it.
void GlRenderer::SetMaterialUniforms(const GpuProgram& p, const Material& m, const Texture* mainTexture) {
    static const std::array<float, 4 * 256> zeros{};
    const Shader* shader = m.GetShader().get();
    for (const GpuUniform& u : p.uniforms) {
        if (u.engineSlot >= 0) continue;
        const MaterialProperty* prop = m.Find(u.name);
        if (u.type == GL_SAMPLER_2D) {
            // The caller's texture wins for _MainTex, then the material's own, then a default of
            // black; BindTexture turns a remaining null into white.
            const Texture* t = nullptr;
            if (mainTexture && u.name == "_MainTex")
                t = mainTexture;
            else if (prop && prop->texture)
                t = prop->texture.get();
            else if (auto* d = shader ? shader->FindDefault(u.name) : nullptr; d && d->texture == "black")
                t = Texture2D::Black().get();
            BindTexture(u.textureUnit, t);
            continue;
        }
        // Shadow samplers are served by SetEngineUniforms and are not looked up in the material.
        if (u.type == GL_SAMPLER_2D_SHADOW) continue;
        if (u.count > 1 && u.type == GL_FLOAT_VEC4) {
            int n = 0;
            if (prop && prop->type == MaterialPropertyType::VectorArray) {
                // An array shorter than the shader's is padded with zeros: for 8 elements and 3
                // supplied, 3 are copied and the next 5 cleared. Extra supplied elements are
                // ignored.
                n = std::min(u.count, static_cast<int>(prop->array.size()));
                if (n > 0) glUniform4fv(u.location, n, &prop->array[0].x);
            }
            if (n < u.count) glUniform4fv(u.location + n, std::min(u.count - n, 256), zeros.data());
            continue;
        }
        // Zero is the last resort, after the material's value and the shader's declared default.
        // Sixteen floats hold the largest type handled here, a 4 by 4 matrix.
        float v[16] = {};
        if (prop) {
            std::copy(std::begin(prop->value), std::end(prop->value), v);
        } else if (auto* d = shader ? shader->FindDefault(u.name) : nullptr) {
            std::copy(std::begin(d->value), std::end(d->value), v);
        }
        switch (u.type) {
            case GL_FLOAT:
                glUniform1f(u.location, v[0]);
                break;
            case GL_FLOAT_VEC2:
                glUniform2f(u.location, v[0], v[1]);
                break;
            case GL_FLOAT_VEC3:
                glUniform3f(u.location, v[0], v[1], v[2]);
                break;
            case GL_FLOAT_VEC4:
                glUniform4f(u.location, v[0], v[1], v[2], v[3]);
                break;
            case GL_FLOAT_MAT4:
                glUniformMatrix4fv(u.location, 1, GL_FALSE, v);
                break;
            case GL_INT:
            case GL_BOOL:
                // Numbers are stored as floats, so the fraction is cut off: 2.9 arrives as 2.
                glUniform1i(u.location, static_cast<GLint>(v[0]));
                break;
            default:
                break;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Full-screen passes and read-back

void GlRenderer::DrawFullScreen(Material& material, const Texture* mainTexture, int width, int height) {
    // Cells of about 32 pixels, so per-vertex mappings (the fisheye) stay accurate.
    const int cols = std::max(1, (width + 31) / 32), rows = std::max(1, (height + 31) / 32);
    // The grid is kept until the cell count changes. A 1920 by 1080 target needs 60 by 34 cells,
    // and a size that rounds up to the same counts reuses the mesh.
    if (!blitGrid_ || cols != blitGridColumns_ || rows != blitGridRows_) {
        blitGrid_ = CreateScreenGrid(cols, rows);
        blitGridColumns_ = cols;
        blitGridRows_ = rows;
    }
    View v;
    v.width = static_cast<float>(width);
    v.height = static_cast<float>(height);
    // Full-screen draws must neither be rejected by existing depth nor write their own.
    v.overlay = true;
    DrawMesh(v, *blitGrid_, 0, material, Matrix4x4::Identity(), mainTexture, false);
}

// Draws the source over the whole destination, or over the final target when dest is null, using
// the given material or a plain copy.
void GlRenderer::Blit(const Texture* source, RenderTexture* dest, Material* material) {
    // Lets a blit to the screen work before the first frame; Render later adjusts the targets to
    // the actual quality.
    if (!dest && !finalTarget_) {
        const int w = std::max(Screen::width(), 1), h = std::max(Screen::height(), 1);
        EnsureScreenTargets(w, h, w, h, 1);
    }
    RenderTexture* target = dest ? dest : finalTarget_.get();
    if (!device_->EnsureTarget(*target)) return;
    // Also callable from an overlay pass: put its framebuffer, viewport and scissor back after.
    GLint fb = 0, viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &fb);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, device_->DrawFramebuffer(*target));
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, target->width(), target->height());
    DrawFullScreen(material ? *material : *copyMaterial_, source, target->width(), target->height());
    // Must come before the old framebuffer is bound again, since resolving works with framebuffer
    // bindings of its own.
    if (dest) device_->Resolve(*dest);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(fb));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (scissor) glEnable(GL_SCISSOR_TEST);
}

// Copies the final target, not the window, so the image has screen size whatever the display's
// output size. It waits for the GPU to finish the pending drawing, which makes it slow for use in
// every frame.
bool GlRenderer::ReadPixels(Image& out) {
    if (!finalTarget_ || !finalTarget_->Target().framebuffer) {
        Log::Warning("ReadPixels: nothing has been rendered yet");
        return false;
    }
    const int w = finalTarget_->width(), h = finalTarget_->height();
    out.width = w;
    out.height = h;
    // The cast comes first so that the product is computed in size_t and not in int.
    out.pixels.resize(static_cast<size_t>(w) * h * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, finalTarget_->Target().framebuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Rows are stored without padding, matching the buffer size computed above. GL delivers the
    // bottom row first.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // The screen has no transparency: a PNG of it should not either.
    for (size_t i = 3; i < out.pixels.size(); i += 4) out.pixels[i] = 255;
    return true;
}

}  // namespace engine
