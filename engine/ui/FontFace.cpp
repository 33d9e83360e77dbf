#include "engine/ui/FontFace.h"

#include <fstream>
#include <iterator>

// The one place stb_truetype is compiled; static so it cannot clash with another copy.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace engine {

struct FontFace::Info {
    stbtt_fontinfo font{};
};

FontFace::~FontFace() = default;

std::unique_ptr<FontFace> FontFace::Open(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open file";
        return nullptr;
    }
    std::unique_ptr<FontFace> face(new FontFace());
    face->path_ = path;
    face->data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (face->data_.size() < 12) {
        error = "not a font file";
        return nullptr;
    }
    // A collection (.ttc) holds several faces; the first is the regular one.
    int offset = stbtt_GetFontOffsetForIndex(face->data_.data(), 0);
    face->info_ = std::make_unique<Info>();
    if (offset < 0 || static_cast<size_t>(offset) >= face->data_.size() ||
        !stbtt_InitFont(&face->info_->font, face->data_.data(), offset)) {
        error = "not a font file";
        return nullptr;
    }
    stbtt_GetFontVMetrics(&face->info_->font, &face->ascent_, &face->descent_, &face->lineGap_);
    return face;
}

int FontFace::FindGlyph(uint32_t codepoint) const {
    return stbtt_FindGlyphIndex(&info_->font, static_cast<int>(codepoint));
}

float FontFace::ScaleForSize(float size) const {
    return stbtt_ScaleForMappingEmToPixels(&info_->font, size);
}

int FontFace::Advance(int glyph) const {
    int advance = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&info_->font, glyph, &advance, &lsb);
    return advance;
}

int FontFace::Kerning(int glyph1, int glyph2) const {
    return stbtt_GetGlyphKernAdvance(&info_->font, glyph1, glyph2);
}

void FontFace::GlyphBox(int glyph, float scale, int& x0, int& y0, int& x1, int& y1) const {
    stbtt_GetGlyphBitmapBox(&info_->font, glyph, scale, scale, &x0, &y0, &x1, &y1);
}

void FontFace::Render(int glyph, float scale, uint8_t* out, int w, int h, int stride) const {
    stbtt_MakeGlyphBitmap(&info_->font, out, w, h, stride, scale, scale, glyph);
}

}  // namespace engine
