#pragma once
// The root of a screen-space UI: its rectangle is the screen divided by a scale factor, so a
// layout made for a reference resolution keeps its proportions on other screens.
#include <cstdint>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Graphic;

// One graphic of a canvas as laid out for this frame.
struct CanvasElement {
    Graphic* graphic = nullptr;
    RectLayout layout;
    float alpha = 1;             // product of the enclosing groups' alphas
    bool blocksRaycasts = true;  // no enclosing group lets touches through
    int depth = 0;               // draw index in the canvas: higher is on top
};

// Match-width-or-height scaling: 0 follows the width, 1 the height, between blends them
// logarithmically (so 0.5 on a screen twice as wide and half as high keeps scale 1).
float CalcCanvasScaleFactor(Vector2 screenSize, Vector2 referenceResolution, float matchWidthOrHeight);

class Canvas final : public Component {
    ENGINE_COMPONENT(Canvas)

    enum class RenderMode : int32_t {
        ScreenSpaceOverlay = 0,  // drawn over everything by the overlay pass; takes touches
        ScreenSpaceCamera = 1,   // drawn only when a camera pass asks for it (e.g. into a texture)
    };
    enum class ScaleMode : int32_t { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
    friend EnumNames FieldEnumNames(RenderMode) {
        static constexpr EnumName kNames[] = {{RenderMode::ScreenSpaceOverlay, "ScreenSpaceOverlay"},
                                              {RenderMode::ScreenSpaceCamera, "ScreenSpaceCamera"}};
        return kNames;
    }
    friend EnumNames FieldEnumNames(ScaleMode) {
        static constexpr EnumName kNames[] = {{ScaleMode::ConstantPixelSize, "ConstantPixelSize"},
                                              {ScaleMode::ScaleWithScreenSize, "ScaleWithScreenSize"}};
        return kNames;
    }

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int32_t sortingOrder = 0;  // overlay canvases draw and take touches in this order (higher on top)
    ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
    float scaleFactor = 1;  // used by ConstantPixelSize
    Vector2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0.5f;
    Ref<Camera> worldCamera;  // ScreenSpaceCamera: the camera that draws it

    void Fields(FieldVisitor& v) override;

    // A canvas below another canvas is part of the outer one: it lays out like any rect and only
    // switches its subtree on and off with its enabled flag.
    bool IsRootCanvas() const;
    // The pixel size the canvas covers (the screen, or a camera's target); sets the scale.
    void SetScreenSize(Vector2 pixels);
    Vector2 ScreenSize() const;
    float ScaleFactor() const;
    RectLayout RootLayout() const;

    // Lays out the subtree and lists its visible graphics in draw order. Call after changes and
    // before drawing or casting (the event system and the renderer do).
    void Rebuild();
    // The list of the last Rebuild; its pointers are valid only until the scene changes.
    const std::vector<CanvasElement>& Elements() const { return elements_.value; }

private:
    void Walk(Node& n, const RectLayout& parentLayout, float alpha, bool interactable, bool blocks,
              bool isRoot);

    RuntimeOnly<Vector2> screenSize_;  // zero until told: then the reference resolution stands in
    RuntimeOnly<std::vector<CanvasElement>> elements_;
};

// Group alpha and input switches for a subtree.
class CanvasGroup final : public Component {
    ENGINE_COMPONENT(CanvasGroup)

    float alpha = 1;
    bool interactable = true;    // false: controls below ignore clicks
    bool blocksRaycasts = true;  // false: touches go through the subtree to what lies under it
    bool ignoreParentGroups = false;

    void Fields(FieldVisitor& v) override {
        Component::Fields(v);
        Visit(v, "alpha", alpha);
        Visit(v, "interactable", interactable);
        Visit(v, "blocksRaycasts", blocksRaycasts);
        Visit(v, "ignoreParentGroups", ignoreParentGroups);
    }
};

struct GroupState {
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};
// The combined effect of the enabled groups on a node and its ancestors.
GroupState GetGroupState(const Node& node);

}  // namespace engine
