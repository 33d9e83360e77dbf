#pragma once
// The last game image as a dark, blurred still (the backdrop of a scene shown over the game). One
// render takes one frame: the grab-pass camera draws what the main camera sees into "Grabbed" (half
// the screen), then the blur-pass camera draws a canvas whose raw image shows "Grabbed" through the
// blur material into "Blurred" (a quarter of the screen, with mip levels). The material sums 64 taps
// at random offsets within the blur radius; their weights add up to `brightness`.
#include <array>
#include <memory>

#include "engine/core/Color.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector4.h"
#include "engine/loop/Routine.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Component.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RawImage.h"
#include "kit/math/Random32.h"

namespace Orvell {

class BluredScreenRenderer : public engine::Component {
    ENGINE_COMPONENT(BluredScreenRenderer)

    static constexpr int kSampleCount = 64;

    engine::Ref<engine::Camera> grabPassCamera;
    engine::Ref<engine::Camera> blurPassCamera;
    engine::Ref<engine::Canvas> blurPassCanvas;  // enabled only while rendering
    engine::Ref<engine::RawImage> blurPassImage;
    float screenTextureScale = 0.5f;
    float bluredTextureScale = 0.25f;
    float blurWidthNormalizedVmin = 1.0f / 128;  // blur radius over the shorter screen side
    float brightness = 0.2f;                     // the weights' sum
    engine::Color colorOffset{0, 0, 0, 255};     // alpha 255 keeps the still opaque

    void Fields(engine::FieldVisitor& v) override;

    // Once: makes both textures for the screen size of this moment and aims the grab pass like mainCamera.
    void ManualStart(engine::Camera* mainCamera);
    // Renders one still; ends in the frame after it starts.
    engine::Routine CoRender();
    const std::shared_ptr<engine::RenderTexture>& Result() const { return state_.bluredTexture; }
    const std::shared_ptr<engine::RenderTexture>& GrabbedTexture() const { return state_.grabbedTexture; }
    void SetColorOffset(engine::Color offset) { colorOffset = offset; }

    // ceil(scale x pixels), at least 1.
    static int CalcTextureSize(float scale, int pixels);
    // Texture-coordinate scales that give the same radius in pixels across and down a w x h texture.
    static engine::Vector2 CalcOffsetScale(int width, int height, float blurWidthNormalizedVmin);
    // The 64 taps: offsets in the disc scaled by offsetScale, each weighing brightness / 64.
    static void BuildSamples(Random32& random, engine::Vector2 offsetScale, float brightness,
                             std::array<engine::Vector4, kSampleCount>& samples);

private:
    void SetPassesEnabled(bool on);

    struct State {
        std::shared_ptr<engine::RenderTexture> grabbedTexture;
        std::shared_ptr<engine::RenderTexture> bluredTexture;
        std::shared_ptr<engine::Material> blurMaterial;  // the image's own copy
        Random32 random{1};
        std::array<engine::Vector4, kSampleCount> samples{};
    };
    engine::RuntimeOnlyState<State> state_;
};

}  // namespace Orvell
