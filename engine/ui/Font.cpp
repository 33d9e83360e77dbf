#include "engine/ui/Font.h"

#include <cmath>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/ui/UiMesh.h"
#include "engine/ui/Utf8.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_easy_font.h>
#pragma GCC diagnostic pop

namespace engine {

namespace {

// The built-in font's cell: 12 units high with the baseline 7 units down; sized so that
// a font size of 10 gives one unit per cell unit.
constexpr float kBuiltInUnitsPerSize = 0.1f;
constexpr float kBuiltInAscent = 7.0f;
constexpr float kBuiltInLineHeight = 12.0f;

char BuiltInChar(uint32_t cp) {
    return (cp >= 32 && cp < 127) ? static_cast<char>(cp) : '?';
}
float BuiltInAdvance(char c) {
    return static_cast<float>(stb_easy_font_charinfo[c - 32].advance & 15);
}

int BakeSize(float fontSize, float pixelScale) {
    float px = std::round(fontSize * pixelScale);
    return px < 1 ? 1 : (px > 256 ? 256 : static_cast<int>(px));
}

}  // namespace

const char* Font::DefaultPath() {
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

const std::vector<std::string>& Font::CjkCandidates() {
    static const std::vector<std::string> paths = {
        "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
    };
    return paths;
}

std::shared_ptr<Font> Font::Load(const std::vector<std::string>& paths) {
    auto font = std::make_shared<Font>();
    for (const auto& path : paths) {
        std::string error;
        if (auto face = FontFace::Open(path, error))
            font->faces_.push_back(std::move(face));
        else
            Log::Error("Font load failed: " + path + " (" + error + ")");
    }
    if (font->faces_.empty()) Log::Error("No font could be loaded; using the built-in font");
    return font;
}

std::shared_ptr<Font> Font::LoadDefault() {
    std::vector<std::string> paths{DefaultPath()};
    std::error_code ec;
    for (const auto& p : CjkCandidates())
        if (std::filesystem::exists(p, ec)) {
            paths.push_back(p);
            break;
        }
    if (paths.size() == 1) Log::Warning("No CJK font installed; Japanese and Chinese text will not show");
    return Load(paths);
}

std::shared_ptr<Font> Font::BuiltIn() {
    return std::make_shared<Font>();
}

Font::Resolved Font::Resolve(uint32_t codepoint) const {
    if (auto it = resolved_.find(codepoint); it != resolved_.end()) return it->second;
    Resolved r;
    for (size_t i = 0; i < faces_.size(); ++i)
        if (int g = faces_[i]->FindGlyph(codepoint)) {
            r = {static_cast<int>(i), g};
            break;
        }
    // Nothing draws it: show the first face's missing-glyph box rather than nothing.
    if (r.face < 0 && !faces_.empty()) r = {0, 0};
    resolved_.emplace(codepoint, r);
    return r;
}

bool Font::HasGlyph(uint32_t codepoint) const {
    if (faces_.empty()) return codepoint >= 32 && codepoint < 127;
    for (const auto& f : faces_)
        if (f->FindGlyph(codepoint)) return true;
    return false;
}

float Font::Ascent(float fontSize) const {
    if (faces_.empty()) return kBuiltInAscent * kBuiltInUnitsPerSize * fontSize;
    return faces_[0]->Ascent() * faces_[0]->ScaleForSize(fontSize);
}

float Font::Descent(float fontSize) const {
    if (faces_.empty()) return -(kBuiltInLineHeight - kBuiltInAscent) * kBuiltInUnitsPerSize * fontSize;
    return faces_[0]->Descent() * faces_[0]->ScaleForSize(fontSize);
}

float Font::LineHeight(float fontSize) const {
    if (faces_.empty()) return kBuiltInLineHeight * kBuiltInUnitsPerSize * fontSize;
    const FontFace& f = *faces_[0];
    return (f.Ascent() - f.Descent() + f.LineGap()) * f.ScaleForSize(fontSize);
}

float Font::LineWidth(std::string_view line, float fontSize) const {
    float width = 0;
    Resolved prev;
    for (size_t i = 0; i < line.size();) {
        uint32_t cp = NextCodepoint(line, i);
        if (faces_.empty()) {
            width += BuiltInAdvance(BuiltInChar(cp)) * kBuiltInUnitsPerSize * fontSize;
            continue;
        }
        Resolved r = Resolve(cp);
        const FontFace& f = *faces_[r.face];
        float scale = f.ScaleForSize(fontSize);
        if (prev.face == r.face) width += f.Kerning(prev.glyph, r.glyph) * scale;
        width += f.Advance(r.glyph) * scale;
        prev = r;
    }
    return width;
}

Vector2 Font::Measure(std::string_view text, float fontSize, float lineSpacing) const {
    float widest = 0;
    int lines = 1;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\n') continue;
        float w = LineWidth(text.substr(start, i - start), fontSize);
        if (w > widest) widest = w;
        if (i < text.size()) ++lines;
        start = i + 1;
    }
    float lh = LineHeight(fontSize);
    return {widest, lh + (lines - 1) * lh * lineSpacing};
}

const Font::Baked& Font::Bake(const Resolved& r, int pixelSize) const {
    uint64_t key = (static_cast<uint64_t>(r.face) << 56) | (static_cast<uint64_t>(pixelSize) << 32) |
                   static_cast<uint32_t>(r.glyph);
    if (auto it = baked_.find(key); it != baked_.end()) return it->second;
    const FontFace& f = *faces_[r.face];
    float scale = f.ScaleForSize(static_cast<float>(pixelSize));
    Baked b;
    f.GlyphBox(r.glyph, scale, b.x0, b.y0, b.x1, b.y1);
    int w = b.x1 - b.x0, h = b.y1 - b.y0;
    if (w > 0 && h > 0) {
        if (!atlas_.Allocate(w, h, b.ax, b.ay)) {
            // Full: start over. Quads made earlier this frame point at stale places; the mesh is
            // told so and the renderer builds the frame again.
            atlas_.Clear();
            baked_.clear();
            if (!atlas_.Allocate(w, h, b.ax, b.ay)) return baked_.emplace(key, b).first->second;
        }
        f.Render(r.glyph, scale, atlas_.Pixels() + static_cast<size_t>(b.ay) * atlas_.Size() + b.ax, w, h,
                 atlas_.Size());
        atlas_.MarkChanged();
        b.ok = true;
    }
    return baked_.emplace(key, b).first->second;
}

void Font::AppendLine(UiMesh& mesh, std::string_view line, Vector2 pen, float fontSize, float pixelScale,
                      const Affine2& toScreen, Color32 color, Material* material) const {
    if (faces_.empty()) {
        AppendBuiltInLine(mesh, line, pen, fontSize, toScreen, color, material);
        return;
    }
    mesh.SetKey({atlas_.Texture().get(), material});
    int px = BakeSize(fontSize, pixelScale);
    float unitsPerPixel = fontSize / static_cast<float>(px);
    float inv = 1.0f / static_cast<float>(atlas_.Size());
    const uint32_t generation = atlas_.Generation();
    Resolved prev;
    float x = pen.x;
    for (size_t i = 0; i < line.size();) {
        uint32_t cp = NextCodepoint(line, i);
        Resolved r = Resolve(cp);
        const FontFace& f = *faces_[r.face];
        float scale = f.ScaleForSize(fontSize);
        if (prev.face == r.face) x += f.Kerning(prev.glyph, r.glyph) * scale;
        const Baked& b = Bake(r, px);
        if (b.ok) {
            float left = x + b.x0 * unitsPerPixel, right = x + b.x1 * unitsPerPixel;
            float top = pen.y - b.y0 * unitsPerPixel, bottom = pen.y - b.y1 * unitsPerPixel;
            float u0 = b.ax * inv, u1 = (b.ax + b.x1 - b.x0) * inv;
            float v0 = b.ay * inv, v1 = (b.ay + b.y1 - b.y0) * inv;  // atlas rows run top down
            mesh.AddQuad({toScreen.MultiplyPoint({left, bottom}), {u0, v1}, color},
                         {toScreen.MultiplyPoint({left, top}), {u0, v0}, color},
                         {toScreen.MultiplyPoint({right, top}), {u1, v0}, color},
                         {toScreen.MultiplyPoint({right, bottom}), {u1, v1}, color});
        }
        x += f.Advance(r.glyph) * scale;
        prev = r;
    }
    if (atlas_.Generation() != generation) mesh.NoteAtlasReset();
}

void Font::AppendBuiltInLine(UiMesh& mesh, std::string_view line, Vector2 pen, float fontSize,
                             const Affine2& toScreen, Color32 color, Material* material) const {
    mesh.SetKey({nullptr, material});
    float unit = kBuiltInUnitsPerSize * fontSize;
    // One character at a time; a character needs at most a few dozen quads.
    alignas(16) char buffer[16 * 4 * 64];
    float x = pen.x;
    for (size_t i = 0; i < line.size();) {
        char text[2] = {BuiltInChar(NextCodepoint(line, i)), 0};
        int quads = stb_easy_font_print(0, 0, text, nullptr, buffer, sizeof(buffer));
        for (int q = 0; q < quads; ++q) {
            UiVertex v[4];
            for (int k = 0; k < 4; ++k) {
                const float* p = reinterpret_cast<const float*>(buffer + (q * 4 + k) * 16);
                Vector2 local{x + p[0] * unit, pen.y + (kBuiltInAscent - p[1]) * unit};  // cell y runs down
                v[k] = {toScreen.MultiplyPoint(local), {0, 0}, color};
            }
            mesh.AddQuad(v[0], v[1], v[2], v[3]);
        }
        x += BuiltInAdvance(text[0]) * unit;
    }
}

}  // namespace engine
