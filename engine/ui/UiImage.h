#pragma once
// A sprite or a solid colour filling its rectangle, optionally only partly (a filled gauge).
#include "engine/ui/Graphic.h"
#include "engine/ui/Sprite.h"

namespace engine {

class UiImage final : public Graphic {
    ENGINE_COMPONENT(UiImage)

    enum class Type : int32_t { Simple = 0, Filled = 1 };
    enum class FillMethod : int32_t { Horizontal = 0, Vertical = 1, Radial360 = 2 };
    friend EnumNames FieldEnumNames(Type) {
        static constexpr EnumName kNames[] = {{Type::Simple, "Simple"}, {Type::Filled, "Filled"}};
        return kNames;
    }
    friend EnumNames FieldEnumNames(FillMethod) {
        static constexpr EnumName kNames[] = {{FillMethod::Horizontal, "Horizontal"},
                                              {FillMethod::Vertical, "Vertical"},
                                              {FillMethod::Radial360, "Radial360"}};
        return kNames;
    }
    // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial360: 0 bottom, 1 right, 2 top,
    // 3 left (where the filled part starts).
    // Not "type": templates use that key for the component's own type name.
    Type imageType = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int32_t fillOrigin = 0;
    float fillAmount = 1;
    bool fillClockwise = true;
    bool preserveAspect = false;

    // Shared with copies; empty draws the solid colour.
    AssetRef<Sprite> sprite;

    void Fields(FieldVisitor& v) override;
    void Populate(UiMesh& mesh, const CanvasElement& element, const UiDrawContext& ctx) const override;

    // Resizes the rectangle to the sprite's size in pixels (no sprite: unchanged).
    void SetNativeSize();
};

}  // namespace engine
