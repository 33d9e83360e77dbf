#pragma once
// A font for UI text: one or more faces tried in order for each character (so a Latin face can
// lean on a CJK face), glyphs baked on demand into one atlas at the size they appear on screen.
// With no readable face it falls back to a small built-in ASCII font drawn from plain quads.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Color.h"
#include "engine/ui/FontFace.h"
#include "engine/ui/GlyphAtlas.h"
#include "engine/ui/UiGeometry.h"

namespace engine {

class Material;
class UiMesh;

class Font {
public:
    // Opens the faces in order. A file that cannot be read is logged as an error naming it and
    // skipped; when none opens, the font is the built-in one.
    static std::shared_ptr<Font> Load(const std::vector<std::string>& paths);
    // The project's font: DejaVu Sans for Latin text, then the first CJK face installed.
    static std::shared_ptr<Font> LoadDefault();
    static std::shared_ptr<Font> BuiltIn();
    static const char* DefaultPath();
    static const std::vector<std::string>& CjkCandidates();

    bool IsBuiltIn() const { return faces_.empty(); }
    size_t FaceCount() const { return faces_.size(); }
    const FontFace& Face(size_t i) const { return *faces_[i]; }
    // True when some face draws the character (the built-in font: printable ASCII).
    bool HasGlyph(uint32_t codepoint) const;

    // All sizes in UI units; fontSize is the em size.
    float Ascent(float fontSize) const;
    float Descent(float fontSize) const;  // negative
    float LineHeight(float fontSize) const;
    float LineWidth(std::string_view line, float fontSize) const;
    // Widest line by total height of the lines ('\n' separates lines).
    Vector2 Measure(std::string_view text, float fontSize, float lineSpacing = 1) const;

    // Appends one line's glyph quads: pen starts at (x, baseline) of own space; pixelScale is
    // screen pixels per unit (glyphs are baked at that size to stay sharp).
    // material is the text's own (null: the UI's).
    void AppendLine(UiMesh& mesh, std::string_view line, Vector2 pen, float fontSize, float pixelScale,
                    const Affine2& toScreen, Color32 color, Material* material = nullptr) const;

    const GlyphAtlas& Atlas() const { return atlas_; }
    GlyphAtlas& Atlas() { return atlas_; }

private:
    struct Resolved {
        int face = -1;  // -1: no face has it
        int glyph = 0;
    };
    struct Baked {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // box at the baked size, y down
        int ax = 0, ay = 0;                  // place in the atlas
        bool ok = false;
    };
    Resolved Resolve(uint32_t codepoint) const;
    const Baked& Bake(const Resolved& r, int pixelSize) const;
    void AppendBuiltInLine(UiMesh& mesh, std::string_view line, Vector2 pen, float fontSize,
                           const Affine2& toScreen, Color32 color, Material* material) const;

    std::vector<std::unique_ptr<FontFace>> faces_;
    mutable std::unordered_map<uint32_t, Resolved> resolved_;
    mutable std::unordered_map<uint64_t, Baked> baked_;
    mutable GlyphAtlas atlas_;
};

}  // namespace engine
