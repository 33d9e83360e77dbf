#pragma once
// A headless GL context and renderer for tests; skips the test when this machine has no EGL device.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Color.h"
#include "engine/platform/Display.h"
#include "engine/platform/Screen.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"

namespace engine::test {

class GlTest : public ::testing::Test {
protected:
    // Call from SetUp (or first thing in a test): skips when no GL can be had.
    void OpenGl(int width, int height, const std::string& shaderDir = BRAWNFIRE_CONTENT_DIR "/shaders",
                bool preferGles = false) {
        Screen::Reset();
        DisplayOptions o;
        o.headless = true;
        o.preferGles = preferGles;
        o.width = width;
        o.height = height;
        display = CreateHeadlessDisplay(o);
        if (!display) GTEST_SKIP() << "no EGL device could be created: headless OpenGL is not available here";
        renderer = CreateRenderer(*display, shaderDir);
        if (renderer->IsNull()) GTEST_SKIP() << "the OpenGL context is too old for the renderer";
    }
    void TearDown() override {
        renderer.reset();
        display.reset();
        Screen::Reset();
    }
    Image Frame() {
        Image img;
        EXPECT_TRUE(renderer->ReadPixels(img));
        return img;
    }

    std::unique_ptr<Display> display;
    std::unique_ptr<Renderer> renderer;
};

inline int Luma(Color32 c) {
    return (c.r * 299 + c.g * 587 + c.b * 114) / 1000;
}

inline ::testing::AssertionResult Near(Color32 a, Color32 b, int tolerance) {
    auto d = [](int x, int y) { return x > y ? x - y : y - x; };
    if (d(a.r, b.r) <= tolerance && d(a.g, b.g) <= tolerance && d(a.b, b.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << int(a.r) << "," << int(a.g) << "," << int(a.b) << ") vs ("
                                         << int(b.r) << "," << int(b.g) << "," << int(b.b) << ")";
}

}  // namespace engine::test
