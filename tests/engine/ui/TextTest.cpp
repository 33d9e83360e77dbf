/*
 * Covers text from font measurement to the quads that get drawn. The font tests check widths, line
 * heights, the second face for Japanese and Chinese, and the built-in fallback when no file loads.
 * The layout tests put one label on a canvas, change its fields, and build a fresh mesh through
 * UiRenderer each time to see where the glyphs land. All of the layout tests share one font and so
 * one glyph atlas, whose contents carry over from test to test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRenderer.h"
#include "tests/support/TempDir.h"

using namespace engine;

namespace {

// Loaded on the first call and kept for the whole run. Its atlas is therefore shared too, so a
// test may look at how the atlas changes but not assume it starts empty.
std::shared_ptr<Font> DejaVu() {
    static std::shared_ptr<Font> font = Font::Load({Font::DefaultPath()});
    return font;
}

TEST(FontTest, RealFontMeasuresPlausibly) {
    auto font = DejaVu();
    // Load hands back the built-in font when the file is missing, and the proportions below would
    // then say nothing about a real font.
    ASSERT_FALSE(font->IsBuiltIn()) << "fonts-dejavu-core is not installed";
    Vector2 hello = font->Measure("Hello", 32);
    // About 2.7 em wide and one line (ascent to descent plus gap) high.
    EXPECT_GT(hello.x, 2.0f * 32);
    EXPECT_LT(hello.x, 3.5f * 32);
    EXPECT_GT(hello.y, 1.0f * 32);
    EXPECT_LT(hello.y, 1.5f * 32);
    // Holds only for a proportional font; with fixed-width glyphs both strings would be equally
    // wide.
    EXPECT_GT(font->Measure("WWWW", 32).x, font->Measure("iiii", 32).x * 2);
    EXPECT_GT(font->Measure("Hello!", 32).x, hello.x);
    // Sizes scale linearly; lines stack; the widest line decides the width.
    EXPECT_NEAR(font->Measure("Hello", 64).x, hello.x * 2, 0.01f);
    Vector2 two = font->Measure("Hello\nHi", 32, 1.0f);
    EXPECT_NEAR(two.x, hello.x, 0.01f);
    EXPECT_NEAR(two.y, 2 * font->LineHeight(32), 0.01f);
    // Spacing applies to the step between lines, not to the first line: 1 + 1.5 = 2.5 line
    // heights.
    EXPECT_NEAR(font->Measure("Hello\nHi", 32, 1.5f).y, 2.5f * font->LineHeight(32), 0.01f);
    // Thousands-separated money and a minus sign come out non-empty.
    EXPECT_GT(font->Measure("-1,234", 32).x, font->Measure("1234", 32).x);
}

TEST(FontTest, DefaultFontCoversTheJapaneseAndChineseMessages) {
    auto font = Font::LoadDefault();
    bool cjkInstalled = false;
    // One installed candidate is enough to run the test.
    for (const auto& p : Font::CjkCandidates()) cjkInstalled = cjkInstalled || std::filesystem::exists(p);
    if (!cjkInstalled) GTEST_SKIP() << "no CJK font installed (tools/setup installs fonts-droid-fallback)";
    // The Latin face plus a single CJK face, even where several candidates are installed.
    ASSERT_EQ(font->FaceCount(), 2u);
    for (uint32_t cp :
         {0x30C7u /*デ*/, 0x63A5u /*接*/, 0x8BFBu /*读 (simplified)*/, 0x8D25u /*败*/, 0x6001u /*态*/})
        EXPECT_TRUE(font->HasGlyph(cp)) << std::hex << cp;
    // Latin still comes from the first face.
    EXPECT_NEAR(font->Measure("Can't load data", 32).x, DejaVu()->Measure("Can't load data", 32).x, 0.01f);
    // Eleven full-width characters at 32 would take about 352. The bound of 256 leaves room for
    // narrower spacing yet catches characters that add no width.
    EXPECT_GT(font->Measure("データを読み込めません", 32).x, 10 * 32 * 0.8f);
}

TEST(FontTest, MissingOrBrokenFontLogsTheFileAndFallsBackToTheBuiltInFont) {
    TempDir temp("brawnfire-font");
    const auto& dir = temp.Path();
    std::string broken = (dir / "broken.ttf").string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // Load opens the file.
    std::ofstream(broken) << "this is not a font at all";
    LogCapture log;
    // Candidates are tried in turn and each failure is logged under its own path, so the second
    // error shows that the first did not stop the search.
    auto font = Font::Load({"/nonexistent/Missing.ttf", broken});
    EXPECT_TRUE(log.Contains(LogType::Error, "/nonexistent/Missing.ttf"));
    EXPECT_TRUE(log.Contains(LogType::Error, broken));
    ASSERT_TRUE(font->IsBuiltIn());
    EXPECT_GT(font->Measure("Score 10", 20).x, font->Measure("10", 20).x);
    EXPECT_GT(font->Measure("Score", 20).y, 0);
    // It still draws (solid quads, no texture), non-ASCII included.
    UiMesh mesh;
    font->AppendLine(mesh, "OK \xE6\x8E\xA5", {0, 0}, 20, 1, Affine2::Identity(),
                     Color32(255, 255, 255, 255));
    ASSERT_FALSE(mesh.Commands().empty());
    // At six vertices a quad, more than 12 means more than two quads.
    EXPECT_GT(mesh.Vertices().size(), 12u);
    EXPECT_EQ(mesh.Commands()[0].key.texture, nullptr);
}

class TextLayoutTest : public ::testing::Test {
protected:
    TextLayoutTest() {
        Node* c = scene->CreateNode("Canvas");
        auto* canvas = c->AddComponent<Canvas>();
        canvas->referenceResolution = {1000, 1000};
        Node* n = c->AddChild("Label");
        rt = n->AddComponent<RectTransform>();
        rt->sizeDelta = {600, 200};  // x 200..800, y 400..600
        text = n->AddComponent<Text>();
        text->text = "Hello";
        text->fontSize = 40;
    }
    struct Box {
        // The limits start inverted so that the first vertex replaces them all. A mesh without
        // vertices leaves min above max.
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    };
    // Builds the mesh again on each call, so changes to the text, alignment or size take effect
    // without any further step.
    Box Bounds() {
        Box b;
        for (const auto& v : ui.Build({1000, 1000}).Vertices()) {
            b.minX = std::fmin(b.minX, v.position.x);
            b.maxX = std::fmax(b.maxX, v.position.x);
            b.minY = std::fmin(b.minY, v.position.y);
            b.maxY = std::fmax(b.maxY, v.position.y);
        }
        return b;
    }

    SceneManager manager;
    Scene* scene = manager.CreateScene("UI");
    UiRenderer ui{manager, DejaVu()};
    RectTransform* rt;
    Text* text;
};

TEST_F(TextLayoutTest, GlyphQuadsFollowTheAlignment) {
    const UiMesh& m = ui.Build({1000, 1000});
    // Two triangles of three vertices make a quad, so "Hello" gives 5 * 6 = 30. The glyphs share
    // one atlas texture, which lets them go out as a single draw command.
    EXPECT_EQ(m.Vertices().size(), 5u * 6u);  // one quad per visible glyph
    ASSERT_EQ(m.Commands().size(), 1u);
    EXPECT_EQ(m.Commands()[0].key.texture, DejaVu()->Atlas().Texture().get());

    float width = DejaVu()->LineWidth("Hello", 40);
    text->alignment = Text::Alignment::UpperLeft;
    Box b = Bounds();
    // Bounds come from the glyph quads and not from the line box, hence tolerances of several
    // pixels rather than exact edges.
    EXPECT_NEAR(b.minX, 200, 6);
    EXPECT_NEAR(b.maxY, 600, 12);
    text->alignment = Text::Alignment::MiddleRight;
    b = Bounds();
    EXPECT_NEAR(b.maxX, 800, 6);
    EXPECT_NEAR((b.minY + b.maxY) * 0.5f, 500, 10);
    text->alignment = Text::Alignment::LowerCenter;
    b = Bounds();
    EXPECT_NEAR((b.minX + b.maxX) * 0.5f, 500, 6);
    EXPECT_NEAR(b.maxX - b.minX, width, 8);
    EXPECT_NEAR(b.minY, 400, 12);
    // Each line is aligned on its own.
    text->alignment = Text::Alignment::MiddleRight;
    text->text = "Hello\nHi";
    // Five glyphs and two; the line break itself makes no quad.
    EXPECT_EQ(ui.Build({1000, 1000}).Vertices().size(), 7u * 6u);
    EXPECT_NEAR(Bounds().maxX, 800, 6);
}

TEST_F(TextLayoutTest, GlyphsAreBakedForTheScreenSizeAndEveryQuadShowsInk) {
    // Enough big glyphs over three frames to fill the atlas once: every quad must still point at
    // inked atlas pixels after the atlas has been emptied and refilled.
    const GlyphAtlas& atlas = DejaVu()->Atlas();
    uint32_t generation = atlas.Generation();
    text->fontSize = 256;
    // Twelve glyphs of at most about one em need roughly 12 * 256 = 3072 units, so 4000 gives them
    // room on one line.
    rt->sizeDelta = {4000, 400};
    // The last string repeats the first on purpose: its glyphs are asked for again after the
    // others have competed for the space.
    for (const char* s : {"ABCDEFGHIJKL", "MNOPQRSTUVWX", "YZ0123456789", "ABCDEFGHIJKL"}) {
        text->text = s;
        const UiMesh& m = ui.Build({1000, 1000});
        ASSERT_EQ(m.Vertices().size(), 12u * 6u) << s;
        // A reset in the middle of a build would leave earlier quads pointing at wiped pixels, so
        // the finished mesh must not report one.
        EXPECT_FALSE(m.AtlasReset()) << s;
        const auto& v = m.Vertices();
        for (size_t q = 0; q < v.size(); q += 6) {
            float u0 = 1, u1 = 0, v0 = 1, v1 = 0;
            for (size_t k = q; k < q + 6; ++k) {
                u0 = std::fmin(u0, v[k].uv.x), u1 = std::fmax(u1, v[k].uv.x);
                v0 = std::fmin(v0, v[k].uv.y), v1 = std::fmax(v1, v[k].uv.y);
            }
            // Texture coordinates run from 0 to 1, and multiplying by the atlas side gives pixel
            // columns and rows. The pixels are one coverage value each, stored row by row; values
            // above half count as ink.
            int n = atlas.Size(), ink = 0;
            for (int y = int(v0 * n); y < int(v1 * n); ++y)
                for (int x = int(u0 * n); x < int(u1 * n); ++x) ink += atlas.Pixels()[y * n + x] > 128;
            EXPECT_GT(ink, 50) << s << " glyph " << q / 6;
        }
    }
    // Guards the test itself: if the generation had not changed, the refill path would never have
    // run and the checks above would prove little.
    EXPECT_NE(atlas.Generation(), generation) << "the atlas never filled: the test lost its point";
}

}  // namespace
