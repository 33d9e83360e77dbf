/*
 * Builds UI meshes from a small scene and checks the triangles that come out: the area they cover,
 * where they lie, their colours, their texture coordinates and how they are grouped into draw
 * commands. The fixture sets up one canvas with one centred image. Each test changes the fields it
 * cares about and calls Build(), again after each further change, because the mesh shows the scene
 * as it was at the call. Canvas and screen are both 400 x 400, so sizes in the scene can be read
 * as pixels.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Texture2D.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRenderer.h"

using namespace engine;

namespace {

// Area covered by a run of triangles, in square pixels.
float Area(const UiMesh& mesh, const UiDrawCommand& c) {
    float area = 0;
    const auto& v = mesh.Vertices();
    // Takes three vertices at a time, without an index list: six vertices give i = 0 and 3, so two
    // triangles. Adding 2 to i, rather than subtracting from the unsigned count, keeps an empty
    // command from wrapping around.
    for (uint32_t i = c.firstVertex; i + 2 < c.firstVertex + c.vertexCount; i += 3) {
        Vector2 a = v[i].position, b = v[i + 1].position, d = v[i + 2].position;
        // Half the cross product of two edges; fabs makes the winding irrelevant. For (100,150),
        // (300,150), (300,250) it is 200 * 100 / 2 = 10000, half of the gauge.
        area += std::fabs((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y)) * 0.5f;
    }
    return area;
}
float Area(const UiMesh& mesh) {
    float a = 0;
    // Overlapping triangles count twice, so a total equal to the rectangle's area also speaks
    // against doubled geometry.
    for (const auto& c : mesh.Commands()) a += Area(mesh, c);
    return a;
}

class GraphicMeshTest : public ::testing::Test {
protected:
    GraphicMeshTest() {
        Node* n = scene->CreateNode("Canvas");
        canvas = n->AddComponent<Canvas>();
        canvas->referenceResolution = {400, 400};
        Node* g = n->AddChild("Gauge");
        rt = g->AddComponent<RectTransform>();
        rt->sizeDelta = {200, 100};  // centred: x 100..300, y 150..250
        image = g->AddComponent<UiImage>();
    }
    const UiMesh& Build() { return ui.Build({400, 400}); }

    // Must stay above scene and ui: both are initialised from it, and members are built in the
    // order they are declared.
    SceneManager manager;
    Scene* scene = manager.CreateScene("UI");
    Canvas* canvas;
    RectTransform* rt;
    UiImage* image;
    UiRenderer ui{manager, nullptr};
};

TEST_F(GraphicMeshTest, SimpleImageIsOneQuadOverItsRect) {
    const UiMesh& m = Build();
    // Two triangles of three vertices each; the corners they share are repeated.
    ASSERT_EQ(m.Vertices().size(), 6u);
    EXPECT_NEAR(Area(m), 200 * 100, 1e-2f);
    float minX = 1e9f, maxY = -1e9f;
    for (const auto& v : m.Vertices()) {
        minX = std::fmin(minX, v.position.x);
        maxY = std::fmax(maxY, v.position.y);
    }
    EXPECT_NEAR(minX, 100, 1e-3f);
    EXPECT_NEAR(maxY, 250, 1e-3f);
    EXPECT_EQ(m.Commands()[0].key.texture, nullptr);  // solid colour
}

TEST_F(GraphicMeshTest, FilledGaugeCoversItsShareOfTheRect) {
    struct Case {
        UiImage::FillMethod method;
        int origin;
        float amount;
        bool clockwise;
    } cases[] = {
        {UiImage::FillMethod::Horizontal, 0, 0.25f, true},  {UiImage::FillMethod::Horizontal, 1, 0.6f, true},
        {UiImage::FillMethod::Vertical, 0, 0.5f, true},     {UiImage::FillMethod::Radial360, 0, 0.125f, true},
        {UiImage::FillMethod::Radial360, 2, 0.3f, false},   {UiImage::FillMethod::Radial360, 1, 0.75f, true},
        {UiImage::FillMethod::Radial360, 3, 0.999f, false}, {UiImage::FillMethod::Radial360, 0, 0.5f, true},
    };
    image->imageType = UiImage::Type::Filled;
    for (const auto& c : cases) {
        image->fillMethod = c.method;
        image->fillOrigin = c.origin;
        image->fillAmount = c.amount;
        image->fillClockwise = c.clockwise;
        // Radial sweeps go by angle in the unit square, so only on a square is area = amount.
        rt->sizeDelta = c.method == UiImage::FillMethod::Radial360 ? Vector2{100, 100} : Vector2{200, 100};
        float full = rt->sizeDelta.x * rt->sizeDelta.y;
        const UiMesh& m = Build();
        // On a square, area equals amount when the sweep ends on a multiple of 45 degrees, an
        // eighth of a turn. 0.75 * 8 = 6 passes; 0.3 * 8 = 2.4 does not, so that case only has to
        // lie between nothing and the whole.
        bool exactShare = c.method != UiImage::FillMethod::Radial360 || std::fmod(c.amount * 8, 1.0f) == 0;
        if (exactShare)
            EXPECT_NEAR(Area(m), full * c.amount, full * 1e-4f) << int(c.method) << " " << c.amount;
        else {
            EXPECT_GT(Area(m), 0);
            EXPECT_LT(Area(m), full);
        }
    }
    // Nothing at zero, the whole rect at one.
    image->fillAmount = 0;
    EXPECT_TRUE(Build().Vertices().empty());
    image->fillAmount = 1;
    // The last case in the table left the image radial and the rectangle at 100 x 100, hence this
    // area.
    EXPECT_NEAR(Area(Build()), 100 * 100, 1e-2f);
}

TEST_F(GraphicMeshTest, RadialGaugeStartsAtItsOriginAndTurnsTheRightWay) {
    rt->sizeDelta = {100, 100};  // centre (200, 200)
    image->imageType = UiImage::Type::Filled;
    image->fillMethod = UiImage::FillMethod::Radial360;
    image->fillOrigin = 2;  // top
    image->fillAmount = 0.25f;
    image->fillClockwise = true;
    // A quarter clockwise from the top is the upper-right quarter.
    for (const auto& v : Build().Vertices()) {
        // The sweep includes the centre itself, so vertices at exactly 200 are expected; the small
        // margin covers rounding.
        EXPECT_GE(v.position.x, 200 - 1e-3f);
        EXPECT_GE(v.position.y, 200 - 1e-3f);
    }
    // Turning the other way from the same origin mirrors the result to the upper-left quarter: the
    // bound on x flips and the one on y stays.
    image->fillClockwise = false;
    for (const auto& v : Build().Vertices()) {
        EXPECT_LE(v.position.x, 200 + 1e-3f);
        EXPECT_GE(v.position.y, 200 - 1e-3f);
    }
}

TEST_F(GraphicMeshTest, SpriteUvsAndBatchingByTexture) {
    auto texture = std::make_shared<Texture2D>(64, 32);
    auto sprite = std::make_shared<Sprite>();
    sprite->texture = texture;
    sprite->rect = {32, 0, 32, 32};  // right half
    image->sprite.Set(sprite);
    // Two more graphics: a second image with the same texture joins the run, a raw image breaks it.
    Node* second = image->node().Parent()->AddChild("Second");
    second->AddComponent<RectTransform>();
    second->AddComponent<UiImage>()->sprite.Set(sprite);
    auto* raw = image->node().Parent()->AddChild("Raw")->AddComponent<RawImage>();
    raw->node().AddComponent<RectTransform>();
    const UiMesh& m = Build();
    ASSERT_EQ(m.Commands().size(), 2u);
    EXPECT_EQ(m.Commands()[0].key.texture, texture.get());
    // Two quads of six vertices share one command. The raw image accounts for the second command.
    EXPECT_EQ(m.Commands()[0].vertexCount, 12u);
    float minU = 1, maxU = 0;
    // The first six vertices are the quad of the fixture's image. Its sprite spans x = 32 to 64 on
    // a texture 64 wide, so u runs from 32 / 64 = 0.5 to 1.
    for (uint32_t i = 0; i < 6; ++i) {
        minU = std::fmin(minU, m.Vertices()[i].uv.x);
        maxU = std::fmax(maxU, m.Vertices()[i].uv.x);
    }
    EXPECT_FLOAT_EQ(minU, 0.5f);
    EXPECT_FLOAT_EQ(maxU, 1.0f);
}

TEST_F(GraphicMeshTest, ColourCarriesTintAndGroupAlphaAndClearGraphicsDrawNothing) {
    image->color = {1, 0.5f, 0, 1};
    auto* group = image->node().AddComponent<CanvasGroup>();
    group->alpha = 0.5f;
    const UiMesh& m = Build();
    ASSERT_FALSE(m.Vertices().empty());
    // Half of 255 is 127.5, which must round up to 128. The last 128 is the image's alpha of 1
    // times the group's 0.5.
    EXPECT_EQ(m.Vertices()[0].color, Color32(255, 128, 0, 128));
    group->alpha = 0;
    // At zero alpha the quad is left out altogether, not sent as invisible vertices.
    EXPECT_TRUE(Build().Vertices().empty());
}

TEST_F(GraphicMeshTest, CanvasesDrawInSortingOrderAndHiddenOnesNotAtAll) {
    Node* top = scene->CreateNode("Top");
    auto* topCanvas = top->AddComponent<Canvas>();
    topCanvas->referenceResolution = {400, 400};
    topCanvas->sortingOrder = -1;  // created last, drawn first
    auto* topImage = top->AddChild("Cover")->AddComponent<UiImage>();
    topImage->color = Color::Black();
    const UiMesh& m = Build();
    // One quad from each canvas. The black first vertex below shows that the new canvas comes
    // before the gauge.
    ASSERT_EQ(m.Vertices().size(), 12u);
    EXPECT_EQ(m.Vertices()[0].color, Color32(0, 0, 0, 255));
    topCanvas->enabled = false;
    EXPECT_EQ(Build().Vertices().size(), 6u);
    // The other canvas is still disabled, so taking this one out of the overlay leaves an empty
    // mesh.
    canvas->renderMode = Canvas::RenderMode::ScreenSpaceCamera;  // drawn by its camera pass only
    EXPECT_TRUE(Build().Vertices().empty());
}

}  // namespace
