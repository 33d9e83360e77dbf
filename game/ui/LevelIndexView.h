#pragma once
// A level number drawn with digit sprites in fixed, right-aligned slots; leading zeros are hidden.
#include <cstdint>
#include <vector>

#include "engine/scene/AssetRef.h"
#include "engine/scene/Node.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiImage.h"

class LevelIndexView : public engine::Component {
    ENGINE_COMPONENT(LevelIndexView)

    std::vector<engine::AssetRef<engine::Sprite>> digitSprites;  // 0-9
    std::vector<engine::Ref<engine::UiImage>> digits;            // [0] is the units digit
    engine::Ref<engine::UiImage> label;                          // the caption shown with the number
    int32_t index = 0;                                           // the number shown

    void Fields(engine::FieldVisitor& v) override {
        Component::Fields(v);
        Visit(v, "digitSprites", digitSprites);
        Visit(v, "digits", digits);
        Visit(v, "label", label);
        Visit(v, "index", index);
    }

    void Show(int32_t number);
    void Hide();
    bool Shown() const { return label && label->enabled; }
};
