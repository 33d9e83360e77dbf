#pragma once
// Base of everything a canvas draws (images, texts). Enabled means visible; a disabled graphic
// keeps its place in the layout and takes no touches.
#include "engine/render/Material.h"
#include "engine/scene/AssetRef.h"
#include "engine/scene/Component.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiMesh.h"

namespace engine {

class Font;

struct UiDrawContext {
    const Font* defaultFont = nullptr;  // for texts that name no font of their own
};

class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;
    // Empty: the UI's own shader (texture x vertex colour). A material of its own (e.g. a reticle
    // shader) draws this graphic with the graphic's texture as "_MainTex".
    AssetRef<Material> material;

    void Fields(FieldVisitor& v) override {
        Component::Fields(v);
        Visit(v, "color", color);
        Visit(v, "raycastTarget", raycastTarget);
        Visit(v, "material", material);
    }

    // Appends the graphic's triangles in screen pixels.
    virtual void Populate(UiMesh& mesh, const CanvasElement& element, const UiDrawContext& ctx) const = 0;
    // Whether a screen point hits it; by default anywhere inside its rectangle.
    virtual bool HitTest(Vector2 screenPoint, const RectLayout& layout) const;

    // The colour drawn: own colour times the tint of a control using it, faded by the groups.
    Color DrawColor(float groupAlpha) const {
        Color c = color * tint;
        c.a *= groupAlpha;
        return c;
    }
    UiDrawKey DrawKey(const Texture* texture) const { return {texture, material.Get()}; }

    // Set by a Selectable that uses this graphic (pressed / disabled colours); white otherwise.
    Color tint = Color::White();
};

}  // namespace engine
