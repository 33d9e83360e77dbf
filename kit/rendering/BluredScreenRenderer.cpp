/*
 * Prepares two render textures, two cameras and a canvas once, then renders a blurred still on
 * demand. ManualStart builds the textures, wires grab camera to blur image to blur camera, and
 * leaves the passes off. CoRender draws new blur taps, hands them to the material and switches the
 * passes on for one frame. Both work on the textures, material and random stream in state_, so
 * ManualStart must run first.
 */
#include "kit/rendering/BluredScreenRenderer.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "engine/core/Log.h"
#include "engine/platform/Screen.h"
#include "engine/scene/Node.h"

namespace Orvell {

void BluredScreenRenderer::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    Visit(v, "grabPassCamera", grabPassCamera);
    Visit(v, "blurPassCamera", blurPassCamera);
    Visit(v, "blurPassCanvas", blurPassCanvas);
    Visit(v, "blurPassImage", blurPassImage);
    Visit(v, "screenTextureScale", screenTextureScale);
    Visit(v, "bluredTextureScale", bluredTextureScale);
    Visit(v, "blurWidthNormalizedVmin", blurWidthNormalizedVmin);
    Visit(v, "brightness", brightness);
    Visit(v, "colorOffset", colorOffset);
}

// Rounds up and never reaches 0: 0.25 of 1366 pixels gives 342, and a zero-sized screen still
// gives 1.
int BluredScreenRenderer::CalcTextureSize(float scale, int pixels) {
    return std::max(1, static_cast<int>(std::ceil(scale * static_cast<float>(pixels))));
}

// Texture coordinates run from 0 to 1 along both sides, so the longer side needs the smaller
// factor. For 960 x 540 and 1/128 the result is about (0.0044, 0.0078), which is 4.2 pixels each
// way.
engine::Vector2 BluredScreenRenderer::CalcOffsetScale(int width, int height, float blurWidth) {
    const float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
    return aspect < 1 ? engine::Vector2(blurWidth, blurWidth * aspect)
                      : engine::Vector2(blurWidth / aspect, blurWidth);
}

void BluredScreenRenderer::BuildSamples(Random32& random, engine::Vector2 offsetScale, float brightness,
                                        std::array<engine::Vector4, kSampleCount>& samples) {
    // At brightness 0.2 each tap weighs 0.003125.
    const float weight = brightness / kSampleCount;
    for (engine::Vector4& s : samples) {
        engine::Vector2 u = random.InsideUnitCircle();
        s = {offsetScale.x * u.x, offsetScale.y * u.y, weight, 0};
    }
}

void BluredScreenRenderer::ManualStart(engine::Camera* mainCamera) {
    State& s = state_;
    // The fixed seed repeats the same series of tap patterns after each ManualStart; successive
    // stills continue the series.
    s.random = Random32(0);
    const int screenWidth = engine::Screen::width(), screenHeight = engine::Screen::height();

    engine::RenderTextureDescriptor grabbed;
    grabbed.colorFormat = engine::RenderTextureFormat::DefaultHDR;
    // The grab pass draws the scene and needs depth testing; the blur pass draws one canvas and
    // goes without.
    grabbed.depthBufferBits = 24;
    grabbed.width = CalcTextureSize(screenTextureScale, screenWidth);
    grabbed.height = CalcTextureSize(screenTextureScale, screenHeight);
    grabbed.useMipMap = false;
    s.grabbedTexture = std::make_shared<engine::RenderTexture>(grabbed);
    s.grabbedTexture->name = "Grabbed";

    engine::RenderTextureDescriptor blurred = grabbed;
    blurred.colorFormat = engine::RenderTextureFormat::Default;
    blurred.depthBufferBits = 0;
    blurred.width = CalcTextureSize(bluredTextureScale, screenWidth);
    blurred.height = CalcTextureSize(bluredTextureScale, screenHeight);
    blurred.useMipMap = true;
    blurred.autoGenerateMips = true;
    s.bluredTexture = std::make_shared<engine::RenderTexture>(blurred);
    s.bluredTexture->name = "Blurred";

    if (engine::Camera* grab = grabPassCamera.Get()) {
        if (mainCamera) {
            // Pose and lens are copied once; later changes of mainCamera are not picked up here.
            engine::Node& from = mainCamera->node();
            engine::Node& to = grab->node();
            to.SetPositionAndRotation(from.Position(), from.Rotation());
            to.SetLocalScale(from.LocalScale());
            grab->fieldOfView = mainCamera->fieldOfView;
            grab->cullingMask = mainCamera->cullingMask;
            grab->orthographic = mainCamera->orthographic;
            grab->orthographicSize = mainCamera->orthographicSize;
            grab->nearClipPlane = mainCamera->nearClipPlane;
            grab->farClipPlane = mainCamera->farClipPlane;
        } else {
            engine::Log::Warning("BluredScreenRenderer: no main camera to grab from");
        }
        // Set even without a main camera, so the pass draws into the texture and not onto the
        // screen.
        grab->targetTexture = s.grabbedTexture;
    } else {
        engine::Log::Error("BluredScreenRenderer: grabPassCamera is not set");
    }
    if (engine::Camera* blur = blurPassCamera.Get())
        blur->targetTexture = s.bluredTexture;
    else
        engine::Log::Error("BluredScreenRenderer: blurPassCamera is not set");

    if (engine::RawImage* image = blurPassImage.Get()) {
        image->texture = s.grabbedTexture;
        // Its own copy: the material asset is shared with everything else that names it.
        if (const std::shared_ptr<engine::Material>& m = image->material.Shared()) {
            s.blurMaterial = std::make_shared<engine::Material>(*m);
            image->material.Set(s.blurMaterial);
        } else {
            engine::Log::Error("BluredScreenRenderer: blurPassImage has no blur material");
        }
    } else {
        engine::Log::Error("BluredScreenRenderer: blurPassImage is not set");
    }
    // The passes idle until CoRender asks; left on, both cameras would render every frame.
    SetPassesEnabled(false);
}

engine::Routine BluredScreenRenderer::CoRender() {
    State& s = state_;
    if (!s.grabbedTexture) {
        engine::Log::Error("BluredScreenRenderer: CoRender before ManualStart");
        co_return;
    }
    // Uses the grabbed texture's size because the offsets are coordinates in that texture.
    BuildSamples(
        s.random,
        CalcOffsetScale(s.grabbedTexture->width(), s.grabbedTexture->height(), blurWidthNormalizedVmin),
        brightness, s.samples);
    // Without a material copy only these parameters are skipped; the passes still run.
    if (engine::Material* m = s.blurMaterial.get()) {
        m->SetVectorArray("_Samples", std::span<const engine::Vector4>(s.samples));
        m->SetColor("_ColorOffset", colorOffset);
    }
    SetPassesEnabled(true);
    // The enabled cameras render during this wait. The routine and this component must live past
    // it, since the next line turns the passes off again.
    co_await engine::NextFrame();
    SetPassesEnabled(false);
}

void BluredScreenRenderer::SetPassesEnabled(bool on) {
    if (engine::Canvas* canvas = blurPassCanvas.Get()) canvas->enabled = on;
    if (engine::Camera* grab = grabPassCamera.Get()) grab->enabled = on;
    if (engine::Camera* blur = blurPassCamera.Get()) blur->enabled = on;
}

}  // namespace Orvell
