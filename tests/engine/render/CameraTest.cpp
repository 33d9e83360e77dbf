// Camera geometry the game leans on: screen points in pixels with the origin at the lower left,
// rays through them, viewports of render textures, culling by layer.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

// Gives each test a fresh scene with an unrotated camera at (1, 2, 3) and a 200 x 100 screen.
// Screen is global, so it is reset on both sides of a test. The raw pointers refer to objects made
// through scenes and must not be used after it is gone.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::Reset();
        Screen::SetNativeSize(200, 100);
        node = scenes.CreateScene("Cam")->CreateNode("Camera");
        node->SetPosition({1, 2, 3});
        camera = node->AddComponent<Camera>();
    }
    void TearDown() override { Screen::Reset(); }
    SceneManager scenes;
    Node* node = nullptr;
    Camera* camera = nullptr;
};

TEST_F(CameraTest, WorldPointsMapToPixelsWithYUp) {
    EXPECT_FLOAT_EQ(camera->aspect(), 2.0f);
    // Straight ahead by 10 units, so it lands in the middle of the screen, at 100, 50; the z of a
    // screen point is the distance in front of the camera.
    Vector3 ahead = camera->WorldToScreenPoint({1, 2, 13});
    EXPECT_NEAR(ahead.x, 100, 1e-3);
    EXPECT_NEAR(ahead.y, 50, 1e-3);
    EXPECT_NEAR(ahead.z, 10, 1e-4);
    Vector3 above = camera->WorldToScreenPoint({1, 4, 13});
    EXPECT_GT(above.y, 50) << "up in the world is up on the screen";
    Vector3 right = camera->WorldToScreenPoint({3, 2, 13});
    EXPECT_GT(right.x, 100);
}

TEST_F(CameraTest, ScreenPointRayPassesThroughThePointItCameFrom) {
    // Turned about two axes, so that a mistake in the view rotation can't cancel out.
    node->SetRotation(Quaternion::Euler(20, -35, 0));
    for (bool ortho : {false, true}) {
        camera->orthographic = ortho;
        const Vector3 world{-2, 5, 12};
        Vector3 s = camera->WorldToScreenPoint(world);
        Ray ray = camera->ScreenPointToRay(s);
        Vector3 toPoint = world - ray.origin;
        // Distance along the ray to the spot nearest the point; a positive value means the point
        // lies in front of the origin.
        float along = Vector3::Dot(toPoint, ray.direction);
        EXPECT_GT(along, 0);
        EXPECT_NEAR((ray.GetPoint(along) - world).Magnitude(), 0, 1e-3) << (ortho ? "ortho" : "perspective");
        // The way back needs the depth that WorldToScreenPoint left in s.z.
        EXPECT_NEAR((camera->ScreenToWorldPoint(s) - world).Magnitude(), 0, 1e-3);
    }
}

TEST_F(CameraTest, ViewportRectOfATargetTexture) {
    camera->targetTexture = std::make_shared<RenderTexture>(100, 200, 24);
    camera->rect = {0, 0.5f, 1, 0.5f};
    // The rect is in fractions of the texture: 0.5 * 200 puts the bottom at 100 with a height of
    // 100, so the aspect is 1.
    EXPECT_EQ(camera->pixelRect(), Rect(0, 100, 100, 100));
    EXPECT_FLOAT_EQ(camera->aspect(), 1.0f);
    // A set aspect replaces the computed one until ResetAspect.
    camera->SetAspect(3);
    EXPECT_FLOAT_EQ(camera->aspect(), 3.0f);
    camera->ResetAspect();
    EXPECT_FLOAT_EQ(camera->aspect(), 1.0f);
}

TEST_F(CameraTest, CullingMaskSelectsLayers) {
    // Bit 31 is shifted as unsigned and then cast, since it is the sign bit of the mask.
    camera->cullingMask = (1 << 0) | (1 << 5) | static_cast<int32_t>(1u << 31);
    EXPECT_TRUE(camera->IsVisible(0));
    EXPECT_TRUE(camera->IsVisible(5));
    EXPECT_TRUE(camera->IsVisible(31));
    EXPECT_FALSE(camera->IsVisible(4));
    // -1 has all 32 bits set, so it selects every layer.
    camera->cullingMask = -1;
    EXPECT_TRUE(camera->IsVisible(17));
}

}  // namespace
}  // namespace engine
