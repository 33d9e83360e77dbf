// Draws the HUD's sprites from shapes (signed distances, so every edge is anti-aliased) and writes
// them as PNG files. The output depends only on this code: running it again gives the same bytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

constexpr float kPi = 3.14159265358979f;

struct P {
    float x, y;
};
struct Rgba {
    float r, g, b, a;
};

// A picture with y down (row 0 is the top), straight (not premultiplied) colour.
class Canvas {
public:
    Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w * h), Rgba{1, 1, 1, 0}) {}
    int W() const { return w_; }
    int H() const { return h_; }

    // Paints colour over the picture where the signed distance (pixels, negative inside) says so.
    void Fill(const std::function<float(P)>& sd, Rgba c) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                float d = sd({x + 0.5f, y + 0.5f});
                float cover = std::clamp(0.5f - d, 0.0f, 1.0f);
                if (cover > 0) Over(x, y, {c.r, c.g, c.b, c.a * cover});
            }
    }
    // Paints a colour whose alpha comes from a function of the pixel centre.
    void Shade(const std::function<Rgba(P)>& f) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) Over(x, y, f({x + 0.5f, y + 0.5f}));
    }

    bool Save(const std::string& path) const {
        std::vector<uint8_t> bytes(static_cast<size_t>(w_ * h_ * 4));
        auto q = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
        for (size_t i = 0; i < px_.size(); ++i) {
            // Fully clear pixels keep a white colour so tinting and filtering never pull in black.
            const Rgba& p = px_[i];
            bytes[i * 4 + 0] = q(p.r);
            bytes[i * 4 + 1] = q(p.g);
            bytes[i * 4 + 2] = q(p.b);
            bytes[i * 4 + 3] = q(p.a);
        }
        return stbi_write_png(path.c_str(), w_, h_, 4, bytes.data(), w_ * 4) != 0;
    }

private:
    void Over(int x, int y, Rgba s) {
        Rgba& d = px_[static_cast<size_t>(y * w_ + x)];
        if (s.a <= 0) return;
        float a = s.a + d.a * (1 - s.a);
        auto mix = [&](float sc, float dc) { return (sc * s.a + dc * d.a * (1 - s.a)) / a; };
        d = {mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b), a};
    }

    int w_, h_;
    std::vector<Rgba> px_;
};

float Len(P a) {
    return std::sqrt(a.x * a.x + a.y * a.y);
}

float SegmentDistance(P p, P a, P b) {
    P ab{b.x - a.x, b.y - a.y}, ap{p.x - a.x, p.y - a.y};
    float l2 = ab.x * ab.x + ab.y * ab.y;
    float t = l2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / l2, 0.0f, 1.0f) : 0;
    return Len({ap.x - ab.x * t, ap.y - ab.y * t});
}

using Line = std::vector<P>;  // a polyline; one point is a dot

float LinesDistance(P p, const std::vector<Line>& lines) {
    float best = 1e9f;
    for (const Line& l : lines) {
        if (l.size() == 1) best = std::min(best, Len({p.x - l[0].x, p.y - l[0].y}));
        for (size_t i = 1; i < l.size(); ++i) best = std::min(best, SegmentDistance(p, l[i - 1], l[i]));
    }
    return best;
}

// Points on an ellipse arc; angles in degrees, counter-clockwise with 90 at the top (y down).
Line Arc(float cx, float cy, float rx, float ry, float a0, float a1, int n = 24) {
    Line l;
    for (int i = 0; i <= n; ++i) {
        float a = (a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(n)) * kPi / 180;
        l.push_back({cx + rx * std::cos(a), cy - ry * std::sin(a)});
    }
    return l;
}

Line Join(Line a, const Line& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Glyphs on a grid 4 wide and 6 high (y down), drawn as round-capped strokes.
struct Glyph {
    std::vector<Line> lines;
    float width = 4;
};

std::vector<Line> Rotated(std::vector<Line> lines) {
    for (Line& l : lines)
        for (P& p : l) p = {4 - p.x, 6 - p.y};
    return lines;
}

Glyph GetGlyph(char c) {
    switch (c) {
        case '0':
            return {{Arc(2, 3, 2, 3, 0, 360, 40)}};
        case '1':
            return {{{{0.9f, 1.3f}, {2.5f, 0}, {2.5f, 6}}}};
        case '2':
            return {{Join(Arc(2, 1.9f, 1.9f, 1.9f, 160, -40), {{0, 6}, {4, 6}})}};
        case '3':
            return {{Arc(2, 1.5f, 1.8f, 1.5f, 150, -90), Arc(2, 4.4f, 1.95f, 1.6f, 90, -150)}};
        case '4':
            return {{{{3, 6}, {3, 0}, {0, 4.2f}, {4, 4.2f}}}};
        case '5':
            return {{Join({{3.8f, 0}, {0.6f, 0}}, Arc(2, 4.05f, 1.95f, 1.95f, 140, -150))}};
        case '6':
            return {{Arc(2.3f, 4, 2.2f, 3.8f, 70, 180), Arc(2, 4.1f, 1.9f, 1.9f, 0, 360, 32)}};
        case '7':
            return {{{{0, 0}, {4, 0}, {1.4f, 6}}}};
        case '8':
            return {{Arc(2, 1.5f, 1.55f, 1.5f, 0, 360, 28), Arc(2, 4.3f, 1.85f, 1.7f, 0, 360, 32)}};
        case '9':
            return {Rotated({Arc(2.3f, 4, 2.2f, 3.8f, 70, 180), Arc(2, 4.1f, 1.9f, 1.9f, 0, 360, 32)})};
        case 'L':
            return {{{{0, 0}, {0, 6}, {3.4f, 6}}}, 3.4f};
        case 'E':
            return {{{{3.4f, 0}, {0, 0}, {0, 6}, {3.4f, 6}}, {{0, 3}, {2.8f, 3}}}, 3.4f};
        case 'V':
            return {{{{0, 0}, {2, 6}, {4, 0}}}};
        case 'C':
            return {{Arc(2.2f, 3, 2.2f, 3, 45, 315, 32)}};
        case 'O':
            return {{Arc(2.2f, 3, 2.2f, 3, 0, 360, 40)}, 4.4f};
        case 'M':
            return {{{{0, 6}, {0, 0}, {2.3f, 4.2f}, {4.6f, 0}, {4.6f, 6}}}, 4.6f};
        case 'P':
            return {
                {Join({{0, 6}, {0, 0}, {2.2f, 0}}, Join(Arc(2.2f, 1.6f, 1.6f, 1.6f, 90, -90), {{0, 3.2f}}))},
                3.8f};
        case 'T':
            return {{{{0, 0}, {4, 0}}, {{2, 0}, {2, 6}}}};
        case '!':
            return {{{{0.4f, 0}, {0.4f, 3.9f}}, {{0.4f, 5.9f}}}, 0.8f};
        default:
            return {{}, 3};
    }
}

// A word laid out from left to right: the glyphs' strokes in pixels.
struct Word {
    std::vector<Line> lines;
    float width = 0, height = 0;
};

Word Layout(const std::string& text, float unit, float gap, P origin) {
    Word w;
    float x = 0;
    for (char c : text) {
        Glyph g = GetGlyph(c);
        for (Line l : g.lines) {
            for (P& p : l) p = {origin.x + (x + p.x) * unit, origin.y + p.y * unit};
            w.lines.push_back(std::move(l));
        }
        x += g.width + gap;
    }
    w.width = (x - gap) * unit;
    w.height = 6 * unit;
    return w;
}

const Rgba kWhite{1, 1, 1, 1};
const Rgba kInk{0.07f, 0.09f, 0.16f, 0.9f};  // outlines that keep white text readable on a bright sky

// White strokes with a dark rim.
void DrawWord(Canvas& c, const Word& w, float half, float rim) {
    c.Fill([&](P p) { return LinesDistance(p, w.lines) - half - rim; }, kInk);
    c.Fill([&](P p) { return LinesDistance(p, w.lines) - half; }, kWhite);
}

float Circle(P p, P c, float r) {
    return Len({p.x - c.x, p.y - c.y}) - r;
}

float Ring(P p, P c, float r, float halfWidth) {
    return std::fabs(Len({p.x - c.x, p.y - c.y}) - r) - halfWidth;
}

float RoundedBox(P p, P c, P half, float radius) {
    float qx = std::fabs(p.x - c.x) - half.x + radius, qy = std::fabs(p.y - c.y) - half.y + radius;
    float outside = Len({std::max(qx, 0.0f), std::max(qy, 0.0f)});
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

bool Write(const std::string& dir, const std::string& name, const Canvas& c) {
    std::string path = dir + "/" + name + ".png";
    if (!c.Save(path)) {
        std::fprintf(stderr, "spritegen: could not write %s\n", path.c_str());
        return false;
    }
    std::printf("%s %dx%d\n", path.c_str(), c.W(), c.H());
    return true;
}

bool Digits(const std::string& dir) {
    for (int d = 0; d <= 9; ++d) {
        Canvas c(64, 88);
        Word w = Layout(std::string(1, static_cast<char>('0' + d)), 11, 0, {10, 11});
        DrawWord(c, w, 5.5f, 4);
        if (!Write(dir, "Digit" + std::to_string(d), c)) return false;
    }
    return true;
}

bool LevelLabel(const std::string& dir) {
    const float margin = 12;
    Word probe = Layout("LEVEL", 11, 1.2f, {0, 0});
    Canvas c(static_cast<int>(std::ceil(probe.width + 2 * margin)), 88);
    Word w = Layout("LEVEL", 11, 1.2f, {margin, 11});
    DrawWord(c, w, 5.5f, 4);
    return Write(dir, "LevelLabel", c);
}

// Grey so that the reticle shader's colour multiplier shows the charge: x2 is a dim tint, x8 full.
bool Reticle(const std::string& dir) {
    Canvas c(256, 256);
    P o{128, 128};
    const Rgba grey{0.3f, 0.3f, 0.3f, 1}, edge{0, 0, 0, 0.45f};
    auto ticks = [&](P p) {
        std::vector<Line> l{{{128, 14}, {128, 46}},
                            {{128, 210}, {128, 242}},
                            {{14, 128}, {46, 128}},
                            {{210, 128}, {242, 128}}};
        return LinesDistance(p, l);
    };
    c.Fill([&](P p) { return std::min(Ring(p, o, 108, 7), ticks(p) - 6) - 2.5f; }, edge);
    c.Fill([&](P p) { return std::min(Ring(p, o, 108, 7), ticks(p) - 6); }, grey);
    c.Fill([&](P p) { return Circle(p, o, 6.5f); }, edge);
    c.Fill([&](P p) { return Circle(p, o, 4.5f); }, grey);
    return Write(dir, "Reticle", c);
}

bool SightGauge(const std::string& dir) {
    Canvas c(256, 256);
    c.Fill([&](P p) { return Ring(p, {128, 128}, 86, 9); }, kWhite);
    return Write(dir, "SightGauge", c);
}

bool SettingsButton(const std::string& dir) {
    Canvas base(160, 160);
    base.Fill([&](P p) { return Circle(p, {80, 80}, 74); }, {0.95f, 0.97f, 1, 0.95f});
    base.Fill([&](P p) { return Circle(p, {80, 80}, 68); }, {0.13f, 0.18f, 0.3f, 0.85f});
    if (!Write(dir, "ButtonBase", base)) return false;

    Canvas gear(160, 160);
    auto teeth = [](P p) {
        float dx = p.x - 80, dy = p.y - 80;
        float a = std::atan2(dy, dx);
        // Eight teeth: the rim's radius steps between 44 and 58 with rounded flanks.
        float t = 0.5f + 0.5f * std::cos(8 * a);
        float r = 44 + 14 * std::clamp((t - 0.35f) * 3.5f, 0.0f, 1.0f);
        return Len({dx, dy}) - r;
    };
    gear.Fill([&](P p) { return std::max(teeth(p), -Circle(p, {80, 80}, 20)); }, kWhite);
    if (!Write(dir, "Gear", gear)) return false;

    Canvas badge(64, 64);
    badge.Fill([&](P p) { return Circle(p, {32, 32}, 29); }, kWhite);
    badge.Fill([&](P p) { return Circle(p, {32, 32}, 25); }, {0.92f, 0.16f, 0.16f, 1});
    Word bang = Layout("!", 5.5f, 0, {29.8f, 15.5f});
    badge.Fill([&](P p) { return LinesDistance(p, bang.lines) - 3.6f; }, kWhite);
    return Write(dir, "Badge", badge);
}

bool Money(const std::string& dir) {
    Canvas coin(96, 96);
    P o{48, 48};
    coin.Fill([&](P p) { return Circle(p, o, 44); }, {0.62f, 0.38f, 0.05f, 1});
    coin.Fill([&](P p) { return Circle(p, o, 39); }, {1, 0.78f, 0.2f, 1});
    coin.Fill([&](P p) { return Ring(p, o, 29, 2.5f); }, {0.85f, 0.56f, 0.08f, 1});
    // A diamond mark in the middle, and a highlight on the upper left.
    coin.Fill([&](P p) { return (std::fabs(p.x - 48) + std::fabs(p.y - 48)) * 0.7071f - 11; },
              {0.85f, 0.56f, 0.08f, 1});
    coin.Shade([&](P p) {
        float d = Len({p.x - 34, p.y - 30});
        return Rgba{1, 1, 0.9f,
                    std::clamp(0.55f - d / 40, 0.0f, 1.0f) * (Circle(p, o, 39) < 0 ? 1.0f : 0.0f)};
    });
    if (!Write(dir, "Coin", coin)) return false;

    Canvas pill(400, 100);
    pill.Fill([&](P p) { return RoundedBox(p, {200, 50}, {196, 46}, 46); }, {0.04f, 0.06f, 0.12f, 0.5f});
    return Write(dir, "Pill", pill);
}

bool Banner(const std::string& dir) {
    Canvas main(720, 220);
    // Ribbon tails behind the plate, then the plate, then the word.
    auto tail = [](P p, float side) {
        float x = side > 0 ? 720 - p.x : p.x;  // mirrored: 0 at the outer edge
        float y = p.y - 120;
        float notch = 30 - std::fabs(y) * 0.9f;  // a V cut into the outer end
        float box = std::max(std::fabs(y) - 46, std::max(8 - x, x - 140));
        return std::max(box, notch - x + 8);
    };
    const Rgba tailColor{0.72f, 0.12f, 0.1f, 1};
    main.Fill([&](P p) { return std::min(tail(p, -1), tail(p, 1)) - 4; }, kInk);
    main.Fill([&](P p) { return std::min(tail(p, -1), tail(p, 1)); }, tailColor);
    main.Fill([&](P p) { return RoundedBox(p, {360, 100}, {290, 78}, 28) - 5; }, kInk);
    main.Fill([&](P p) { return RoundedBox(p, {360, 100}, {290, 78}, 28); }, {0.98f, 0.3f, 0.2f, 1});
    main.Shade([&](P p) {
        // A lighter top half gives the plate some body.
        bool inside = RoundedBox(p, {360, 100}, {282, 70}, 22) < 0;
        return Rgba{1, 0.85f, 0.4f, inside && p.y < 100 ? 0.35f * (100 - p.y) / 70 : 0};
    });
    Word w = Layout("COMPLETE!", 11.5f, 1.1f, {0, 0});
    Word placed = Layout("COMPLETE!", 11.5f, 1.1f, {360 - w.width / 2, 100 - w.height / 2});
    DrawWord(main, placed, 6, 4.5f);
    if (!Write(dir, "BannerMain", main)) return false;

    Canvas glow(512, 512);
    glow.Shade([](P p) {
        float dx = p.x - 256, dy = p.y - 256;
        float r = Len({dx, dy}) / 250;
        float rays = 0.55f + 0.45f * std::cos(12 * std::atan2(dy, dx));
        float fall = std::clamp(1 - r, 0.0f, 1.0f);
        return Rgba{1, 0.95f, 0.7f, fall * fall * (0.35f + 0.65f * rays)};
    });
    return Write(dir, "BannerGlow", glow);
}

// --- settings-scene widgets ---

// Distance to a convex polygon (corners clockwise on screen), exact enough for anti-aliased edges.
float ConvexDistance(P p, const std::vector<P>& corners) {
    float d = -1e9f;
    for (size_t i = 0; i < corners.size(); ++i) {
        P a = corners[i], b = corners[(i + 1) % corners.size()];
        P e{b.x - a.x, b.y - a.y};
        float l = Len(e);
        // Outward normal of a clockwise (y down) edge.
        d = std::max(d, ((p.x - a.x) * -e.y + (p.y - a.y) * e.x) / l * -1);
    }
    return d;
}

// A raised button: a darker base under the face, the face with a lighter top and a gloss band.
void RaisedButton(Canvas& c, Rgba top, Rgba bottom, Rgba base) {
    const float w = static_cast<float>(c.W()), h = static_cast<float>(c.H());
    const float r = h * 0.32f, depth = h * 0.08f;
    P centre{w / 2, (h - depth) / 2}, half{w / 2 - 5, (h - depth) / 2 - 5};
    c.Fill([&](P p) { return RoundedBox(p, {centre.x, centre.y + depth}, half, r) - 4; }, kInk);
    c.Fill([&](P p) { return RoundedBox(p, {centre.x, centre.y + depth}, half, r); }, base);
    c.Fill([&](P p) { return RoundedBox(p, centre, half, r) - 4; }, kInk);
    c.Shade([&](P p) {
        if (RoundedBox(p, centre, half, r) > 0.5f) return Rgba{1, 1, 1, 0};
        float t = std::clamp((p.y - (centre.y - half.y)) / (2 * half.y), 0.0f, 1.0f);
        float cover = std::clamp(0.5f - RoundedBox(p, centre, half, r), 0.0f, 1.0f);
        return Rgba{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                    top.b + (bottom.b - top.b) * t, cover};
    });
    c.Shade([&](P p) {
        P glossHalf{half.x - r * 0.45f, half.y * 0.38f};
        float d = RoundedBox(p, {centre.x, centre.y - half.y * 0.5f}, glossHalf, glossHalf.y);
        return Rgba{1, 1, 1, std::clamp(0.5f - d, 0.0f, 1.0f) * 0.28f};
    });
}

bool WidgetButtons(const std::string& dir) {
    Canvas money(420, 150);
    RaisedButton(money, {0.55f, 0.92f, 0.3f, 1}, {0.22f, 0.7f, 0.16f, 1}, {0.1f, 0.42f, 0.08f, 1});
    if (!Write(dir, "ButtonMoney", money)) return false;

    Canvas rewarded(420, 150);
    RaisedButton(rewarded, {1, 0.74f, 0.22f, 1}, {0.98f, 0.46f, 0.08f, 1}, {0.66f, 0.25f, 0.02f, 1});
    if (!Write(dir, "ButtonRewarded", rewarded)) return false;

    // Laid over a face whose purchase cannot be made now: flattens it to a dim grey.
    Canvas gray(420, 150);
    const float h = 150, depth = h * 0.08f, r = h * 0.32f;
    gray.Fill(
        [&](P p) {
            return RoundedBox(p, {210, (h - depth) / 2 + depth / 2}, {206, h / 2 - 1}, r);
        },
        {0.42f, 0.44f, 0.48f, 0.82f});
    if (!Write(dir, "ButtonGray", gray)) return false;

    // The rewarded advertisement's mark: a play triangle on a white screen.
    Canvas play(112, 112);
    play.Fill([&](P p) { return RoundedBox(p, {56, 56}, {48, 38}, 14) - 4; }, kInk);
    play.Fill([&](P p) { return RoundedBox(p, {56, 56}, {48, 38}, 14); }, kWhite);
    // Pointing right, a little right of the middle so it looks balanced.
    auto triangle = [](P p) { return ConvexDistance(p, {{46, 34}, {84, 56}, {46, 78}}); };
    play.Fill([&](P p) { return triangle(p); }, {0.98f, 0.46f, 0.08f, 1});
    if (!Write(dir, "AdPlay", play)) return false;

    // A loading ring: bright head, fading tail; turned by the button while it waits.
    Canvas spinner(112, 112);
    spinner.Shade([](P p) {
        float dx = p.x - 56, dy = p.y - 56;
        float ring = std::fabs(Len({dx, dy}) - 42) - 7;
        float cover = std::clamp(0.5f - ring, 0.0f, 1.0f);
        float a = std::atan2(dy, dx);  // -pi..pi, 0 at the right
        float t = (a + kPi) / (2 * kPi);
        return Rgba{1, 1, 1, cover * (0.1f + 0.9f * t * t)};
    });
    spinner.Fill([](P p) { return Circle(p, {56 - 42, 56}, 8); }, kWhite);
    if (!Write(dir, "Spinner", spinner)) return false;

    // The toggle's frame is white so the scene's colours tint it; a soft darker bottom gives depth.
    Canvas frame(300, 110);
    frame.Shade([](P p) {
        float d = RoundedBox(p, {150, 55}, {144, 49}, 30);
        float cover = std::clamp(0.5f - d, 0.0f, 1.0f);
        float shade = 1 - 0.18f * std::clamp((p.y - 20) / 80, 0.0f, 1.0f);
        float rim = d > -6 ? 1.0f : shade;  // a bright rim all round
        return Rgba{rim, rim, rim, cover};
    });
    if (!Write(dir, "ToggleFrame", frame)) return false;

    // The card above an upgrade button.
    Canvas card(240, 340);
    card.Fill([](P p) { return RoundedBox(p, {120, 170}, {116, 166}, 28); }, {0.95f, 0.97f, 1, 0.9f});
    card.Fill([](P p) { return RoundedBox(p, {120, 170}, {110, 160}, 23); }, {0.1f, 0.14f, 0.26f, 0.92f});
    card.Shade([](P p) {
        bool inside = RoundedBox(p, {120, 170}, {110, 160}, 23) < 0;
        return Rgba{0.5f, 0.7f, 1, inside ? 0.22f * std::clamp(1 - p.y / 140, 0.0f, 1.0f) : 0};
    });
    return Write(dir, "ItemCard", card);
}

// White icons with a dark rim, one per upgrade item.
void DrawIcon(Canvas& c, const std::function<float(P)>& sd) {
    c.Fill([&](P p) { return sd(p) - 5; }, kInk);
    c.Fill(sd, kWhite);
}

bool UpgradeIcons(const std::string& dir) {
    // Reload: two arrows chasing round a circle.
    Canvas reload(128, 128);
    DrawIcon(reload, [](P p) {
        std::vector<Line> arcs{Arc(64, 64, 38, 38, 110, 250, 20), Arc(64, 64, 38, 38, -70, 70, 20)};
        float d = LinesDistance(p, arcs) - 7;
        auto head = [&](P tip, P dir) {
            P n{-dir.y, dir.x};
            Line l{{tip.x - dir.x * 20 + n.x * 16, tip.y - dir.y * 20 + n.y * 16},
                   tip,
                   {tip.x - dir.x * 20 - n.x * 16, tip.y - dir.y * 20 - n.y * 16}};
            return LinesDistance(p, {l}) - 7;
        };
        // Arrow heads at the arcs' ends, pointing along the turn.
        d = std::min(d, head({64 + 38 * std::cos(250 * kPi / 180), 64 - 38 * std::sin(250 * kPi / 180)},
                             {0.94f, 0.34f}));
        d = std::min(d, head({64 + 38 * std::cos(70 * kPi / 180), 64 - 38 * std::sin(70 * kPi / 180)},
                             {-0.94f, -0.34f}));
        return d;
    });
    if (!Write(dir, "IconReload", reload)) return false;

    // Speed: a bullet with speed lines behind it.
    Canvas speed(128, 128);
    DrawIcon(speed, [](P p) {
        float body = RoundedBox(p, {78, 64}, {30, 17}, 17);
        std::vector<Line> lines{{{14, 44}, {36, 44}}, {{8, 64}, {34, 64}}, {{14, 84}, {36, 84}}};
        return std::min(body, LinesDistance(p, lines) - 6);
    });
    if (!Write(dir, "IconSpeed", speed)) return false;

    // Guide: a curved path that homes into a ring.
    Canvas guide(128, 128);
    DrawIcon(guide, [](P p) {
        float ring = Ring(p, {86, 42}, 22, 6);
        float dot = Circle(p, {86, 42}, 7);
        std::vector<Line> path{Arc(86, 120, 70, 70, 180, 122, 16)};
        return std::min({ring, dot, LinesDistance(p, path) - 6});
    });
    if (!Write(dir, "IconGuide", guide)) return false;

    // Explosion: an eight-pointed burst with a hollow core.
    Canvas blast(128, 128);
    DrawIcon(blast, [](P p) {
        float dx = p.x - 64, dy = p.y - 64;
        float a = std::atan2(dy, dx);
        float t = 0.5f + 0.5f * std::cos(8 * a);
        float r = 30 + 24 * t * t;
        return std::max(Len({dx, dy}) - r, -Circle(p, {64, 64}, 14));
    });
    return Write(dir, "IconExplosion", blast);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: spritegen OUTPUT_DIR\n");
        return 2;
    }
    std::string dir = argv[1];
    bool ok = Digits(dir) && LevelLabel(dir) && Reticle(dir) && SightGauge(dir) && SettingsButton(dir) &&
              Money(dir) && Banner(dir);
    std::string widgetDir = dir + "/Widgets";
    std::error_code ignored;
    std::filesystem::create_directories(widgetDir, ignored);
    ok = ok && WidgetButtons(widgetDir) && UpgradeIcons(widgetDir);
    return ok ? 0 : 1;
}
