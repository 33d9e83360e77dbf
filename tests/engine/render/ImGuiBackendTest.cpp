// The toolkit's lists drawn through our renderer: its y-down pixels land where it meant them on
// our y-up screen, solid shapes sample the atlas's white texel, clip rectangles cut, and several
// lists share one vertex buffer without mixing their vertices. Both GL flavours.
#include <gtest/gtest.h>
#include <imgui.h>

#include "GlTestSupport.h"
#include "engine/render/ImGuiBackend.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

class ImGuiBackendTest : public test::GlTest, public ::testing::WithParamInterface<bool> {
protected:
    void TearDown() override {
        backend.reset();
        if (context) ImGui::DestroyContext(context);
        test::GlTest::TearDown();
    }
    // A frame of the toolkit at the display's size; draw inside it, then Finish.
    void Begin(int w, int h) {
        context = ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        ImGui::GetIO().Fonts->AddFontDefault();
        backend = std::make_unique<ImGuiBackend>();
        ImGui::GetIO().DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
        ImGui::GetIO().DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
    }
    Image Finish() {
        ImGui::Render();
        renderer->AddOverlayPass(backend.get());
        SceneManager scenes;
        renderer->Render(scenes);
        renderer->RemoveOverlayPass(backend.get());
        return Frame();
    }

    ImGuiContext* context = nullptr;
    std::unique_ptr<ImGuiBackend> backend;
};

TEST_P(ImGuiBackendTest, ShapesLandWhereTheToolkitMeantThemAndClipRectanglesCut) {
    OpenGl(80, 60, BRAWNFIRE_CONTENT_DIR "/shaders", GetParam());
    if (GetParam() && !display->IsGles()) GTEST_SKIP() << "no OpenGL ES context here";
    Begin(80, 60);
    // Two lists: the second's indices must be moved past the first's vertices.
    ImDrawList* back = ImGui::GetBackgroundDrawList();
    ImDrawList* front = ImGui::GetForegroundDrawList();
    back->AddRectFilled(ImVec2(0, 0), ImVec2(10, 10), IM_COL32(255, 0, 0, 255));
    back->AddRectFilled(ImVec2(70, 50), ImVec2(80, 60), IM_COL32(255, 255, 0, 255));
    front->PushClipRect(ImVec2(20, 20), ImVec2(30, 30));
    front->AddRectFilled(ImVec2(15, 15), ImVec2(40, 40), IM_COL32(0, 255, 0, 255));
    front->PopClipRect();
    front->AddRectFilled(ImVec2(50, 5), ImVec2(60, 15), IM_COL32(0, 0, 255, 128));
    const Image img = Finish();
    EXPECT_EQ(backend->LastDrawCount(), 3);

    struct Case {
        int x, y;  // the toolkit's pixel: from the upper left, y down
        Color32 expected;
        const char* what;
    };
    const Case cases[] = {
        {3, 3, {255, 0, 0, 255}, "top left stays top left"},
        {75, 55, {255, 255, 0, 255}, "bottom right stays bottom right"},
        {25, 25, {0, 255, 0, 255}, "inside the clip rectangle"},
        {17, 17, {0, 0, 0, 255}, "cut by the clip rectangle (left, above)"},
        {35, 35, {0, 0, 0, 255}, "cut by the clip rectangle (right, below)"},
        {55, 10, {0, 0, 128, 255}, "half-transparent blue blends over black"},
        {40, 55, {0, 0, 0, 255}, "nothing drawn here"},
    };
    for (const Case& c : cases) EXPECT_TRUE(test::Near(img.Pixel(c.x, 59 - c.y), c.expected, 3)) << c.what;
}

TEST_P(ImGuiBackendTest, HiddenDrawsNothing) {
    OpenGl(40, 40, BRAWNFIRE_CONTENT_DIR "/shaders", GetParam());
    if (GetParam() && !display->IsGles()) GTEST_SKIP() << "no OpenGL ES context here";
    Begin(40, 40);
    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(40, 40), IM_COL32(255, 255, 255, 255));
    backend->SetVisible(false);
    const Image img = Finish();
    EXPECT_EQ(backend->LastDrawCount(), 0);
    EXPECT_TRUE(test::Near(img.Pixel(20, 20), {0, 0, 0, 255}, 2));
}

INSTANTIATE_TEST_SUITE_P(Gl, ImGuiBackendTest, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Gles" : "Desktop"; });

}  // namespace
}  // namespace engine
