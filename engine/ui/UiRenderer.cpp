#include "engine/ui/UiRenderer.h"

#include <algorithm>

namespace engine {

namespace {

// Fills the mesh; when a font had to empty its full atlas halfway, the quads made before point at
// stale places, so the frame is built once more from the fresh atlas.
template <class AppendAll>
void BuildFrame(UiBatch& batch, AppendAll&& appendAll) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        batch.Clear();
        appendAll();
        if (!batch.Cpu().AtlasReset()) return;
    }
}

}  // namespace

UiRenderer::UiRenderer(SceneManager& scenes, std::shared_ptr<const Font> defaultFont)
    : scenes_(scenes), font_(defaultFont ? std::move(defaultFont) : Font::BuiltIn()) {
    canvases_.reserve(16);
}

void UiRenderer::CollectCanvases() {
    canvases_.clear();
    for (size_t s = 0; s < scenes_.SceneCount(); ++s) {
        Scene* scene = scenes_.GetScene(s);
        for (size_t r = 0; r < scene->RootCount(); ++r)
            scene->Root(r)->GetComponentsInChildren<Canvas>(canvases_);
    }
    std::erase_if(canvases_, [](Canvas* c) {
        return !c->enabled || c->DestroyRequested() || !c->IsRootCanvas() ||
               c->renderMode != Canvas::RenderMode::ScreenSpaceOverlay;
    });
    // Insertion sort: stable, and unlike std::stable_sort it never allocates.
    for (size_t i = 1; i < canvases_.size(); ++i)
        for (size_t j = i; j > 0 && canvases_[j]->sortingOrder < canvases_[j - 1]->sortingOrder; --j)
            std::swap(canvases_[j], canvases_[j - 1]);
}

const UiMesh& UiRenderer::Build(Vector2 screenSize) {
    CollectCanvases();
    BuildFrame(batch_, [&] {
        for (Canvas* c : canvases_) batch_.Append(*c, screenSize, font_.get());
    });
    return batch_.Cpu();
}

void UiRenderer::DrawOverlay(OverlayContext& context) {
    if (context.GetCamera()) return;  // the screen pass only
    Build({static_cast<float>(context.Width()), static_cast<float>(context.Height())});
    batch_.Draw(context);
}

CanvasCameraPass::CanvasCameraPass(Canvas& canvas, std::shared_ptr<const Font> defaultFont)
    : canvas_(&canvas), font_(defaultFont ? std::move(defaultFont) : Font::BuiltIn()) {}

const Camera* CanvasCameraPass::OverlayCamera() const {
    return canvas_ ? canvas_->worldCamera.Get() : nullptr;
}

void CanvasCameraPass::DrawOverlay(OverlayContext& context) {
    Canvas* canvas = canvas_.Get();
    if (!canvas || !context.GetCamera() || !canvas->enabled || !canvas->GetNode() ||
        !canvas->node().ActiveInHierarchy())
        return;
    Vector2 size{static_cast<float>(context.Width()), static_cast<float>(context.Height())};
    BuildFrame(batch_, [&] { batch_.Append(*canvas, size, font_.get()); });
    batch_.Draw(context);
}

}  // namespace engine
