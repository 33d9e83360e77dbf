#include "engine/ui/Text.h"

#include <cmath>

namespace engine {

void Text::Fields(FieldVisitor& v) {
    Graphic::Fields(v);
    Visit(v, "text", text);
    Visit(v, "fontSize", fontSize);
    Visit(v, "alignment", alignment);
    Visit(v, "lineSpacing", lineSpacing);
}

Vector2 Text::GetPreferredSize(const Font& fallback) const {
    return (font ? *font : fallback).Measure(text, fontSize, lineSpacing);
}

void Text::Populate(UiMesh& mesh, const CanvasElement& element, const UiDrawContext& ctx) const {
    const Font* f = font ? font.get() : ctx.defaultFont;
    if (!f || text.empty() || fontSize <= 0) return;
    Color32 drawColor = Color32::From(DrawColor(element.alpha));
    if (drawColor.a == 0) return;

    int a = static_cast<int>(alignment);
    int column = a % 3, row = a / 3;  // column: left, centre, right; row: upper, middle, lower
    const Rect& r = element.layout.rect;
    float lineHeight = f->LineHeight(fontSize);
    float step = lineHeight * lineSpacing;
    int lines = 1;
    for (char ch : text) lines += ch == '\n';
    float blockHeight = lineHeight + (lines - 1) * step;
    float top = row == 0   ? r.y + r.height
                : row == 1 ? r.y + (r.height + blockHeight) * 0.5f
                           : r.y + blockHeight;
    // The baseline sits the ascent below the line's top; leftover gap goes below the descent.
    float baseline =
        top - (lineHeight - (f->Ascent(fontSize) - f->Descent(fontSize))) * 0.5f - f->Ascent(fontSize);
    // Screen pixels per unit here, including any scaling of this node or its parents.
    float pixelScale = std::sqrt(std::fabs(element.layout.toScreen.Determinant()));
    if (pixelScale < 1e-4f) return;  // scaled to nothing

    size_t start = 0;
    std::string_view all = text;
    for (size_t i = 0; i <= all.size(); ++i) {
        if (i < all.size() && all[i] != '\n') continue;
        std::string_view line = all.substr(start, i - start);
        float w = column == 0 ? 0 : f->LineWidth(line, fontSize);
        float x = column == 0 ? r.x : column == 1 ? r.x + (r.width - w) * 0.5f : r.x + r.width - w;
        f->AppendLine(mesh, line, {x, baseline}, fontSize, pixelScale, element.layout.toScreen, drawColor,
                      material.Get());
        baseline -= step;
        start = i + 1;
    }
}

}  // namespace engine
