#include <gtest/gtest.h>

#include "engine/platform/Display.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRenderer.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using namespace engine;

namespace {

// Mesa keeps what it allocates for the process-wide EGL display and its first frame until exit;
// only that start-up is kept out of the leak check, never anything the UI does.
struct DriverStartup {
#if defined(__SANITIZE_ADDRESS__)
    DriverStartup() {
        __lsan_disable();
    }
    ~DriverStartup() {
        __lsan_enable();
    }
#endif
};

// Draws a canvas through the real renderer on a headless GL context and reads the frame back.
class UiDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        DisplayOptions options;
        options.headless = true;
        options.width = 256;
        options.height = 128;
        {
            [[maybe_unused]] DriverStartup startup;
            display = CreateHeadlessDisplay(options);
            if (!display || !display->HasGraphics()) GTEST_SKIP() << "no headless GL context on this machine";
            renderer = CreateRenderer(*display, std::string(BRAWNFIRE_CONTENT_DIR) + "/shaders");
            if (renderer->IsNull()) GTEST_SKIP() << "no GL renderer";
            renderer->Render(manager);  // an empty first frame
        }

        Node* camNode = scene->CreateNode("Camera");
        auto* cam = camNode->AddComponent<Camera>();
        cam->clearFlags = CameraClearFlags::SolidColor;
        cam->backgroundColor = Color::Black();

        Node* c = scene->CreateNode("Canvas");
        auto* canvas = c->AddComponent<Canvas>();
        canvas->referenceResolution = {256, 128};
        auto* left = c->AddChild("Left")->AddComponent<RectTransform>();
        left->anchorMin = {0, 0};
        left->anchorMax = {0.5f, 1};
        left->sizeDelta = {0, 0};
        left->node().AddComponent<UiImage>()->color = Color::Red();
        auto* right = c->AddChild("Right")->AddComponent<RectTransform>();
        right->anchorMin = {0.5f, 0};
        right->anchorMax = {1, 1};
        right->sizeDelta = {0, 0};
        label = right->node().AddComponent<Text>();
        label->text = "HH";
        label->fontSize = 48;
        label->color = {0, 1, 0, 1};

        ui = std::make_unique<UiRenderer>(manager, Font::Load({Font::DefaultPath()}));
        renderer->AddOverlayPass(ui.get());
    }
    void TearDown() override {
        if (renderer && ui) renderer->RemoveOverlayPass(ui.get());
        ui.reset();
        renderer.reset();
    }
    // Green pixels in a column range of the frame.
    int GreenPixels(const Image& img, int x0, int x1) {
        int n = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = x0; x < x1; ++x) {
                Color32 p = img.Pixel(x, y);
                n += p.g > 128 && p.r < 64;
            }
        return n;
    }

    SceneManager manager;
    Scene* scene = manager.CreateScene("UI");
    std::unique_ptr<Display> display;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<UiRenderer> ui;
    Text* label = nullptr;
};

TEST_F(UiDrawTest, ImageAndTextReachTheScreen) {
    renderer->Render(manager);
    Image frame;
    ASSERT_TRUE(renderer->ReadPixels(frame));
    ASSERT_EQ(frame.width, 256);
    ASSERT_EQ(frame.height, 128);
    EXPECT_EQ(frame.Pixel(64, 64), Color32(255, 0, 0, 255));
    EXPECT_EQ(frame.Pixel(10, 120), Color32(255, 0, 0, 255));
    // The glyphs show in green around the right half's centre, and nowhere in the red half.
    int green = GreenPixels(frame, 128, 256);
    EXPECT_GT(green, 300);
    EXPECT_LT(green, 128 * 128 / 2);
    EXPECT_EQ(GreenPixels(frame, 0, 128), 0);
    Color32 corner = frame.Pixel(250, 5);
    EXPECT_LT(corner.r + corner.g + corner.b, 30);

    // Once warmed up, frames reuse the UI's vertex buffer.
    renderer->Render(manager);
    int64_t allocations = renderer->Stats().bufferAllocations;
    renderer->Render(manager);
    EXPECT_EQ(renderer->Stats().bufferAllocations, allocations);

    // Longer text covers more pixels; hiding the label removes them.
    label->text = "HHHH";
    renderer->Render(manager);
    ASSERT_TRUE(renderer->ReadPixels(frame));
    EXPECT_GT(GreenPixels(frame, 128, 256), green * 3 / 2);
    label->enabled = false;
    renderer->Render(manager);
    ASSERT_TRUE(renderer->ReadPixels(frame));
    EXPECT_EQ(GreenPixels(frame, 128, 256), 0);
}

}  // namespace
