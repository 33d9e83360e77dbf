// Bad content must not stop the game: a missing or broken shader, or a missing texture, logs an
// error that names the file and the object is drawn magenta, so the fault is seen, not hidden.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>

#include "GlTestSupport.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Scene.h"
#include "tests/support/TempDir.h"

namespace engine {
namespace {

// Renders an object whose shader files are absent or broken, or whose texture does not exist, then
// checks both the pixels and the captured log. OneBox builds the scene around the material under
// test. BadShaderTest goes through the same steps for each ShaderCase: write the files, open the
// renderer on that folder, then draw two frames. The last test needs no GL and checks the row
// order of a loaded image.
const Color32 kMagenta{255, 0, 255, 255};

// A camera looking at a box that fills the middle of the view, in front of a blue background.
struct OneBox {
    SceneManager manager;
    MeshRenderer* renderer = nullptr;
    explicit OneBox(std::shared_ptr<Material> material, PrimitiveType mesh = PrimitiveType::Box) {
        Scene* s = manager.CreateScene("Fallback");
        Node* cam = s->CreateNode("Camera");
        cam->SetPosition({0, 0, -3});
        auto* c = cam->AddComponent<Camera>();
        c->clearFlags = CameraClearFlags::SolidColor;
        c->backgroundColor = {0, 0, 1, 1};
        Node* box = s->CreateNode("Thing");
        box->AddComponent<MeshFilter>()->mesh = SharedPrimitive(mesh);
        renderer = box->AddComponent<MeshRenderer>();
        renderer->materials.push_back(std::move(material));
    }
};

class FallbackTest : public test::GlTest {};

struct ShaderCase {
    const char* name;
    const char* vertex;    // nullptr: no file
    const char* fragment;  // nullptr: no file
    // The file the error has to name, relative to the temporary folder.
    const char* namedFile;
};
// GoogleTest finds this through the namespace of ShaderCase, so it has to stay beside it. Without
// it a failing case would be printed as raw bytes.
inline void PrintTo(const ShaderCase& c, std::ostream* os) {
    *os << c.name;
}

class BadShaderTest : public FallbackTest, public ::testing::WithParamInterface<ShaderCase> {};

TEST_P(BadShaderTest, LogsTheFileAndDrawsMagenta) {
    const ShaderCase& c = GetParam();
    TempDir temp("brawnfire-shaders");
    const auto& dir = temp.Path();
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before the renderer can read it.
    if (c.vertex) std::ofstream(dir / (std::string(c.name) + ".vert")) << c.vertex;
    if (c.fragment) std::ofstream(dir / (std::string(c.name) + ".frag")) << c.fragment;
    OpenGl(64, 64, dir.string());

    // Capture starts before the material is made, so an error counts whether it is logged there or
    // in the first frame.
    LogCapture log;
    OneBox scene(std::make_shared<Material>(c.name));
    renderer->Render(scene.manager);
    // Taken between the two frames; the second must not add to it.
    const int errors = log.Count(LogType::Error);
    renderer->Render(scene.manager);
    Image img = Frame();

    // The middle pixel is on the box and the corner pixel is on the blue background.
    EXPECT_TRUE(test::Near(img.Pixel(32, 32), kMagenta, 2));
    EXPECT_TRUE(test::Near(img.Pixel(1, 1), {0, 0, 255, 255}, 2))
        << "the rest of the frame is drawn as usual";
    EXPECT_TRUE(log.Contains(LogType::Error, (dir / c.namedFile).string()));
    EXPECT_GE(errors, 1);
    EXPECT_EQ(log.Count(LogType::Error), errors) << "logged once, not every frame";
}

// Valid on its own, so in the cases that use it the fault can only come from the fragment side.
const char* kGoodVertex = R"(
layout(location = 0) in vec4 a_Position;
uniform mat4 u_Model;
uniform mat4 u_ViewProjection;
void main() { gl_Position = u_ViewProjection * u_Model * vec4(a_Position.xyz, 1.0); }
)";

// With both files absent, the vertex file is the one that must be named. The second case lacks
// only the fragment file, and the third has one with a syntax error.
INSTANTIATE_TEST_SUITE_P(Shaders, BadShaderTest,
                         ::testing::Values(ShaderCase{"missing", nullptr, nullptr, "missing.vert"},
                                           ShaderCase{"nofrag", kGoodVertex, nullptr, "nofrag.frag"},
                                           ShaderCase{"broken", kGoodVertex,
                                                      "out vec4 o; void main() { o = vec4(1.0) + ; }",
                                                      "broken.frag"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(FallbackTest, MissingTextureLogsItsPathAndSamplesMagenta) {
    OpenGl(64, 64);
    LogCapture log;
    const std::string path = "/nonexistent/brawnfire/Textures/Missing.png";
    auto tex = Texture2D::Load(path);
    // A failed load still returns a texture, so callers get an object they can draw with and must
    // ask IsFallback to learn of the failure.
    ASSERT_TRUE(tex);
    EXPECT_TRUE(tex->IsFallback());
    EXPECT_TRUE(log.Contains(LogType::Error, path));

    auto mat = std::make_shared<Material>("unlit");
    mat->SetMainTexture(tex);
    OneBox scene(mat, PrimitiveType::Quad);
    renderer->Render(scene.manager);
    EXPECT_TRUE(test::Near(Frame().Pixel(32, 32), kMagenta, 2));
}

TEST(TextureLoad, ReadsAPngBottomRowFirst) {
    // Top row red, bottom row green, as a viewer shows it.
    Image src(2, 2);
    // Image counts y from the bottom, so y = 1 is the top row here.
    src.SetPixel(0, 1, {255, 0, 0, 255});
    src.SetPixel(1, 1, {255, 0, 0, 255});
    src.SetPixel(0, 0, {0, 255, 0, 255});
    src.SetPixel(1, 0, {0, 255, 0, 255});
    TempDir temp("brawnfire-rows");
    auto path = (temp.Path() / "rows.png").string();
    ASSERT_TRUE(WritePng(path, src));
    auto tex = Texture2D::Load(path);
    // The checks below still read pixels after this, so they come from memory and not from the
    // file.
    std::filesystem::remove(path);
    EXPECT_FALSE(tex->IsFallback());
    // Two different row colours are needed: an image loaded upside down would swap these results.
    EXPECT_EQ(tex->GetPixel(0, 0), Color32(0, 255, 0, 255));
    EXPECT_EQ(tex->GetPixel(1, 1), Color32(255, 0, 0, 255));
}

}  // namespace
}  // namespace engine
