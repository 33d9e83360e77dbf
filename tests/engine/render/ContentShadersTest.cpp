// Every shader under content/shaders is written once for GLSL 3.30 core and GLSL ES 3.00: each must
// compile, link and draw under both without an error.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "GlTestSupport.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

// Takes the stem of each .vert file in the content shader folder, gives every one a quad in a
// single scene and renders one frame, once per graphics API. The log captured during that frame
// and the load and link state of each shader decide the result. A .frag file with no .vert beside
// it is not picked up.
std::set<std::string> ContentShaderNames() {
    std::set<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(BRAWNFIRE_CONTENT_DIR "/shaders"))
        if (e.path().extension() == ".vert") names.insert(e.path().stem().string());
    return names;
}

class ContentShadersTest : public test::GlTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ContentShadersTest, EveryShaderCompilesAndDraws) {
    const bool gles = GetParam();
    OpenGl(32, 32, BRAWNFIRE_CONTENT_DIR "/shaders", gles);
    // A context of the other API would compile the other language version and pass without testing
    // the one asked for.
    if (display->IsGles() != gles)
        GTEST_SKIP() << "no " << (gles ? "OpenGL ES 3.0" : "desktop GL") << " context here";

    SceneManager scenes;
    Scene* s = scenes.CreateScene("Shaders");
    Node* cam = s->CreateNode("Camera");
    cam->SetPosition({0, 0, -2});
    cam->AddComponent<Camera>();
    const auto names = ContentShaderNames();
    // With an empty folder both loops below would run zero times and the test would pass without
    // checking a shader.
    ASSERT_GE(names.size(), 7u);
    for (const std::string& name : names) {
        Node* n = s->CreateNode(name);
        n->AddComponent<MeshFilter>()->mesh = SharedPrimitive(PrimitiveType::Quad);
        n->AddComponent<MeshRenderer>()->materials.push_back(std::make_shared<Material>(name));
    }
    LogCapture log;
    renderer->Render(scenes);
    // There is no filter on the type, so a captured warning fails the test as an error does.
    for (const auto& e : log.Entries()) ADD_FAILURE() << e.message;
    for (const std::string& name : names) {
        auto shader = renderer->Shaders().Find(name);
        EXPECT_FALSE(shader->LoadFailed()) << name;
        EXPECT_NE(shader->Gpu().program, 0u) << name << " did not link";
    }
}

INSTANTIATE_TEST_SUITE_P(Api, ContentShadersTest, ::testing::Values(false, true),
                         [](const auto& param) { return std::string(param.param ? "GLES3" : "GL33"); });

}  // namespace
}  // namespace engine
