#pragma once
// A whole texture (for example a render texture) stretched over the rectangle.
#include <memory>

#include "engine/ui/Graphic.h"

namespace engine {

class RawImage final : public Graphic {
    ENGINE_COMPONENT(RawImage)

    Rect uvRect{0, 0, 1, 1};
    std::shared_ptr<Texture> texture;  // null draws the solid colour; shared with copies

    void Fields(FieldVisitor& v) override {
        Graphic::Fields(v);
        Visit(v, "uvRect", uvRect);
    }

    void Populate(UiMesh& mesh, const CanvasElement& element, const UiDrawContext&) const override {
        Color32 c = Color32::From(DrawColor(element.alpha));
        if (c.a == 0) return;
        mesh.SetKey(DrawKey(texture.get()));
        const Rect& r = element.layout.rect;
        const Affine2& m = element.layout.toScreen;
        auto at = [&](float u, float v) {
            return UiVertex{m.MultiplyPoint({r.x + u * r.width, r.y + v * r.height}),
                            {uvRect.x + u * uvRect.width, uvRect.y + v * uvRect.height},
                            c};
        };
        mesh.AddQuad(at(0, 0), at(0, 1), at(1, 1), at(1, 0));
    }
};

}  // namespace engine
