#include <gtest/gtest.h>

#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiImage.h"
#include "tests/support/MathExpect.h"

using namespace engine;

namespace {

class LayoutTest : public ::testing::Test {
protected:
    // A 1000 x 500 canvas at scale 1 (the reference resolution is the screen).
    LayoutTest() {
        canvasNode = scene->CreateNode("Canvas");
        canvas = canvasNode->AddComponent<Canvas>();
        canvas->referenceResolution = {1000, 500};
        canvas->SetScreenSize({1000, 500});
    }
    // The rectangle keeps its default anchors, pivot and offset, and some tests lean on those
    // defaults: setting nothing but sizeDelta gives a rectangle centred on its parent.
    RectTransform* AddRect(Node* parent, const char* name) {
        return parent->AddChild(name)->AddComponent<RectTransform>();
    }

    SceneManager manager;
    Scene* scene = manager.CreateScene("UI");
    Node* canvasNode;
    Canvas* canvas;
};

// The expected values follow two rules, taken per axis. Size is the parent's size times (anchorMax
// - anchorMin), plus sizeDelta. The pivot sits at the point the pivot fraction picks between the
// two anchors, plus anchoredPosition. For the top-left case the pivot is at (0 + 58, 500 - 200) =
// (58, 300), and 80 units centred there give (18, 260) to (98, 340).
struct AnchorCase {
    const char* name;
    Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Vector2 screenMin, screenMax;  // expected screen rectangle on the 1000 x 500 canvas
};

TEST_F(LayoutTest, AnchorsPivotAndOffsetPlaceTheRectangle) {
    const AnchorCase cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {450, 225}, {550, 275}},
        {"centred, moved",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {10, -20},
         {100, 50},
         {460, 205},
         {560, 255}},
        {"bottom-left corner, pivot bottom-left",
         {0, 0},
         {0, 0},
         {0, 0},
         {5, 5},
         {100, 50},
         {5, 5},
         {105, 55}},
        // The HUD's settings button: top-left anchors, offset down from the top edge.
        {"top-left corner, pivot centre",
         {0, 1},
         {0, 1},
         {0.5f, 0.5f},
         {58, -200},
         {80, 80},
         {18, 260},
         {98, 340}},
        {"top-right corner, pivot top-right",
         {1, 1},
         {1, 1},
         {1, 1},
         {-10, -10},
         {200, 100},
         {790, 390},
         {990, 490}},
        {"stretched full", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0}, {1000, 500}},
        {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -20}, {20, 10}, {980, 490}},
        // The size change is shared out by the pivot: all of it on the side away from the pivot.
        {"stretched, pivot off centre", {0, 0}, {1, 1}, {0, 1}, {0, 0}, {-40, -20}, {0, 20}, {960, 500}},
        {"horizontal band at the top", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 60}, {0, 440}, {1000, 500}},
        {"right half", {0.5f, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {500, 0}, {1000, 500}},
    };
    for (const auto& c : cases) {
        auto* rt = AddRect(canvasNode, c.name);
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        rt->anchoredPosition = c.anchoredPosition;
        rt->sizeDelta = c.sizeDelta;
        Vector2 corners[4];
        rt->GetScreenCorners(corners);
        EXPECT_NEAR_V(corners[0], c.screenMin, 1e-3f, c.name);
        EXPECT_NEAR_V(corners[2], c.screenMax, 1e-3f, c.name);
        EXPECT_NEAR_V(rt->GetRect().size(), c.screenMax - c.screenMin, 1e-3f, c.name);
        // Own space has the pivot at the origin.
        EXPECT_NEAR_V(rt->GetRect().position(),
                      {-c.pivot.x * rt->GetRect().width, -c.pivot.y * rt->GetRect().height}, 1e-3f, c.name);
    }
}

TEST_F(LayoutTest, ChildAnchorsAreFractionsOfTheParentRectNotTheScreen) {
    auto* panel = AddRect(canvasNode, "Panel");
    panel->anchorMin = panel->anchorMax = {0, 0};
    panel->pivot = {0, 0};
    panel->anchoredPosition = {100, 100};
    panel->sizeDelta = {200, 100};
    auto* child = AddRect(&panel->node(), "Child");
    child->anchorMin = {0.5f, 0};
    child->anchorMax = {1, 1};
    child->pivot = {0, 0};
    child->sizeDelta = {0, 0};
    child->anchoredPosition = {0, 0};
    Vector2 corners[4];
    child->GetScreenCorners(corners);
    EXPECT_NEAR_V(corners[0], {200, 100}, 1e-3f, "child lower-left");
    EXPECT_NEAR_V(corners[2], {300, 200}, 1e-3f, "child upper-right");
    // A plain node between them passes the rectangle through and adds its local position.
    Node* plain = panel->node().AddChild("Plain");
    plain->SetLocalPosition({5, 7, 0});
    auto* inner = AddRect(plain, "Inner");
    inner->anchorMin = inner->anchorMax = inner->pivot = {0, 0};
    inner->sizeDelta = {10, 10};
    inner->GetScreenCorners(corners);
    EXPECT_NEAR_V(corners[0], {105, 107}, 1e-3f, "through a plain node");
}

TEST_F(LayoutTest, LocalScaleAndRotationActAboutThePivot) {
    auto* rt = AddRect(canvasNode, "Sight");
    rt->sizeDelta = {100, 100};  // centred on the screen: pivot at (500, 250)
    rt->node().SetLocalScale({2, 2, 1});
    Vector2 c[4];
    rt->GetScreenCorners(c);
    EXPECT_NEAR_V(c[0], {400, 150}, 1e-3f, "scaled lower-left");
    EXPECT_NEAR_V(c[2], {600, 350}, 1e-3f, "scaled upper-right");
    // A quarter turn about z: the lower-left corner goes to the lower-right.
    rt->node().SetLocalScale({1, 1, 1});
    rt->node().SetLocalRotation(Quaternion::AngleAxis(90, Vector3::Forward()));
    rt->GetScreenCorners(c);
    EXPECT_NEAR_V(c[0], {550, 200}, 1e-3f, "turned lower-left");
    EXPECT_TRUE(rt->ContainsScreenPoint({500, 250}));
    EXPECT_FALSE(rt->ContainsScreenPoint({560, 250}));
}

TEST_F(LayoutTest, CanvasScaleMatchesWidthOrHeight) {
    struct Case {
        Vector2 screen, reference;
        float match, scale;
    } cases[] = {
        {{1080, 1920}, {1080, 1920}, 0.5f, 1},   {{540, 960}, {1080, 1920}, 0.5f, 0.5f},
        {{2160, 1920}, {1080, 1920}, 0, 2},    // width decides
        {{2160, 1920}, {1080, 1920}, 1, 1},    // height decides
        {{2160, 960}, {1080, 1920}, 0.5f, 1},  // twice as wide, half as high: the blend keeps 1
        {{1440, 3120}, {1080, 1920}, 1, 1.625f},
    };
    // The blend between the width and height ratios is geometric. For 2160 x 960 the ratios are 2
    // and 0.5, and halfway between them is sqrt(2 * 0.5) = 1, where a plain average would give
    // 1.25. In the last case height alone decides: 3120 / 1920 = 1.625.
    for (const auto& c : cases)
        EXPECT_NEAR(CalcCanvasScaleFactor(c.screen, c.reference, c.match), c.scale, 1e-4f)
            << c.screen.x << "x" << c.screen.y << " match " << c.match;
}

TEST_F(LayoutTest, ScaledCanvasKeepsReferenceUnits) {
    canvas->referenceResolution = {1080, 1920};
    canvas->matchWidthOrHeight = 1;
    canvas->SetScreenSize({540, 960});
    // The canvas is 1080 x 1920 units on a 540 x 960 screen; a top-right anchored 100-unit square
    // covers 50 pixels.
    auto* rt = AddRect(canvasNode, "Badge");
    rt->anchorMin = rt->anchorMax = rt->pivot = {1, 1};
    rt->sizeDelta = {100, 100};
    EXPECT_NEAR(ComputeLayout(*canvasNode).rect.height, 1920, 1e-3f);
    Vector2 c[4];
    rt->GetScreenCorners(c);
    EXPECT_NEAR_V(c[0], {490, 910}, 1e-3f, "badge lower-left");
    EXPECT_NEAR_V(c[2], {540, 960}, 1e-3f, "badge upper-right");
}

TEST_F(LayoutTest, SetNativeSizeUsesTheSpritePixelsWhateverTheAnchors) {
    auto* rt = AddRect(canvasNode, "Digit");
    rt->anchorMin = {0, 0};
    rt->anchorMax = {0, 1};  // stretched vertically over 500 units
    auto* image = rt->node().AddComponent<UiImage>();
    auto sprite = std::make_shared<Sprite>();
    sprite->rect = {0, 0, 48, 64};
    image->sprite.Set(sprite);
    image->SetNativeSize();
    EXPECT_NEAR_V(rt->GetRect().size(), {48, 64}, 1e-3f, "native size");
}

TEST_F(LayoutTest, RebuildListsVisibleGraphicsInDrawOrderWithGroupAlpha) {
    auto* back = AddRect(canvasNode, "Back")->node().AddComponent<UiImage>();
    auto* panel = AddRect(canvasNode, "Panel");
    auto* group = panel->node().AddComponent<CanvasGroup>();
    group->alpha = 0.5f;
    auto* inner = AddRect(&panel->node(), "Inner");
    auto* innerGroup = inner->node().AddComponent<CanvasGroup>();
    innerGroup->alpha = 0.5f;
    auto* front = inner->node().AddComponent<UiImage>();
    // Two ways of hiding are covered: a disabled component on an active node, and an enabled
    // component on an inactive node. Neither may appear in the list.
    auto* hidden = AddRect(canvasNode, "Hidden")->node().AddComponent<UiImage>();
    hidden->enabled = false;
    auto* off = AddRect(canvasNode, "Off");
    off->node().AddComponent<UiImage>();
    off->node().SetActive(false);

    canvas->Rebuild();
    const auto& list = canvas->Elements();
    // Panel has no graphic of its own and adds no entry; it only passes its alpha down.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].graphic, back);
    EXPECT_EQ(list[1].graphic, front);
    EXPECT_GT(list[1].depth, list[0].depth);
    // Group alphas multiply along the path from the canvas: 0.5 for Panel times 0.5 for Inner.
    EXPECT_FLOAT_EQ(list[1].alpha, 0.25f);
    // Cuts the chain at Inner, leaving that group's own 0.5.
    innerGroup->ignoreParentGroups = true;
    canvas->Rebuild();
    EXPECT_FLOAT_EQ(canvas->Elements()[1].alpha, 0.5f);
    // A disabled inner canvas hides its subtree.
    inner->node().AddComponent<Canvas>()->enabled = false;
    canvas->Rebuild();
    // The inner canvas shares its node with the front image, so that image goes too and only the
    // back one remains.
    EXPECT_EQ(canvas->Elements().size(), 1u);
}

}  // namespace

namespace {

TEST_F(LayoutTest, SetScreenPositionPutsThePivotOnAScreenPoint) {
    // A marker inside a scaled, offset panel lands exactly where it is told, whatever the anchors.
    canvas->referenceResolution = {500, 250};  // scale 2 on the 1000 x 500 screen
    canvas->matchWidthOrHeight = 0;
    auto* panel = AddRect(canvasNode, "Panel");
    panel->anchorMin = {0, 0};
    panel->anchorMax = {1, 0.5f};
    panel->sizeDelta = {-20, 0};
    panel->node().SetLocalScale({0.5f, 0.5f, 1});
    auto* marker = AddRect(&panel->node(), "Marker");
    marker->anchorMin = {0.2f, 0.7f};
    marker->anchorMax = {0.2f, 0.7f};
    marker->pivot = {0.5f, 0};
    for (Vector2 p : {Vector2{640, 360}, Vector2{0, 0}, Vector2{999, 10}}) {
        ASSERT_TRUE(marker->SetScreenPosition(p));
        EXPECT_NEAR_V(marker->LocalToScreen().MultiplyPoint({0, 0}), p, 1e-3f, "pivot on the point");
        Vector2 local;
        ASSERT_TRUE(marker->ScreenToLocal(p, local));
        EXPECT_NEAR_V(local, {0, 0}, 1e-3f, "back to own space");
    }
    panel->node().SetLocalScale({0, 0, 1});
    EXPECT_FALSE(marker->SetScreenPosition({1, 1}));
}

}  // namespace
