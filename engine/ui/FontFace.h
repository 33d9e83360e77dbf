#pragma once
// One TrueType/OpenType face read from a file (stb_truetype behind it).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class FontFace {
public:
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // Null when the file is missing or is not a font; error says why.
    static std::unique_ptr<FontFace> Open(const std::string& path, std::string& error);

    const std::string& Path() const { return path_; }
    // 0 when the face has no glyph for the code point.
    int FindGlyph(uint32_t codepoint) const;
    // Font units to pixels for a font size in pixels per em.
    float ScaleForSize(float size) const;
    // In font units; descent is negative.
    int Ascent() const { return ascent_; }
    int Descent() const { return descent_; }
    int LineGap() const { return lineGap_; }
    int Advance(int glyph) const;
    int Kerning(int glyph1, int glyph2) const;
    // Pixel box of the glyph bitmap at this scale, relative to the pen on the baseline, y down.
    void GlyphBox(int glyph, float scale, int& x0, int& y0, int& x1, int& y1) const;
    // Coverage bitmap (0..255) of the glyph at this scale, w x h, rows top first.
    void Render(int glyph, float scale, uint8_t* out, int w, int h, int stride) const;

private:
    FontFace() = default;
    struct Info;
    std::string path_;
    std::vector<unsigned char> data_;
    std::unique_ptr<Info> info_;
    int ascent_ = 0, descent_ = 0, lineGap_ = 0;
};

}  // namespace engine
