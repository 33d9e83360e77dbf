#pragma once
// A text label: lines split at '\n', aligned inside the rectangle (no wrapping; long lines overflow).
#include <memory>
#include <string>

#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Text final : public Graphic {
    ENGINE_COMPONENT(Text)

    enum class Alignment : int32_t {
        UpperLeft = 0,
        UpperCenter,
        UpperRight,
        MiddleLeft,
        MiddleCenter,
        MiddleRight,
        LowerLeft,
        LowerCenter,
        LowerRight,
    };
    friend EnumNames FieldEnumNames(Alignment) {
        static constexpr EnumName kNames[] = {
            {Alignment::UpperLeft, "UpperLeft"},       {Alignment::UpperCenter, "UpperCenter"},
            {Alignment::UpperRight, "UpperRight"},     {Alignment::MiddleLeft, "MiddleLeft"},
            {Alignment::MiddleCenter, "MiddleCenter"}, {Alignment::MiddleRight, "MiddleRight"},
            {Alignment::LowerLeft, "LowerLeft"},       {Alignment::LowerCenter, "LowerCenter"},
            {Alignment::LowerRight, "LowerRight"}};
        return kNames;
    }

    std::string text;
    float fontSize = 32;
    Alignment alignment = Alignment::MiddleCenter;
    float lineSpacing = 1;
    // Shared with copies; null uses the renderer's default font.
    std::shared_ptr<const Font> font;

    void Fields(FieldVisitor& v) override;
    void Populate(UiMesh& mesh, const CanvasElement& element, const UiDrawContext& ctx) const override;

    // Size the text needs, in UI units, with its own font or else the one given.
    Vector2 GetPreferredSize(const Font& fallback) const;
};

}  // namespace engine
