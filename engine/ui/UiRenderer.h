#pragma once
// Draws the screen-space UI: every enabled overlay canvas of every loaded scene, lowest sorting
// order first, over the finished frame (register it with Renderer::AddOverlayPass). A canvas
// drawn by a camera (into a texture) gets a CanvasCameraPass of its own.
#include <memory>
#include <vector>

#include "engine/render/Overlay.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/UiBatch.h"

namespace engine {

class UiRenderer final : public OverlayPass {
public:
    // Texts without a font of their own use defaultFont (null: the built-in font).
    UiRenderer(SceneManager& scenes, std::shared_ptr<const Font> defaultFont);

    void DrawOverlay(OverlayContext& context) override;
    int OverlayOrder() const override { return 1000; }

    // The CPU half of a frame: what DrawOverlay would draw on a screen of this size.
    const UiMesh& Build(Vector2 screenSize);
    const Font& DefaultFont() const { return *font_; }

private:
    void CollectCanvases();

    SceneManager& scenes_;
    std::shared_ptr<const Font> font_;
    UiBatch batch_;
    std::vector<Canvas*> canvases_;
};

// Draws one ScreenSpaceCamera canvas right after its camera, into the camera's target.
class CanvasCameraPass final : public OverlayPass {
public:
    CanvasCameraPass(Canvas& canvas, std::shared_ptr<const Font> defaultFont);

    void DrawOverlay(OverlayContext& context) override;
    const Camera* OverlayCamera() const override;

private:
    Ref<Canvas> canvas_;
    std::shared_ptr<const Font> font_;
    UiBatch batch_;
};

}  // namespace engine
