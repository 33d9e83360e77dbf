// Whose sun and sky a frame uses when several scenes are loaded: the active scene's when it has
// them, else the first light and the latest environment in scene order.
#include <gtest/gtest.h>

#include "GlTestSupport.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

// A scene's look: a sky of one flat colour, no fog, no ambient light, and a sun of one colour shining
// along +z, onto whatever faces the camera.
void AddLook(Scene& s, Color sky, Color sun) {
    Node* n = s.CreateNode("Look");
    auto* env = n->AddComponent<RenderEnvironment>();
    env->settings.skyTopColor = env->settings.skyHorizonColor = env->settings.skyGroundColor = sky;
    env->settings.fog = false;
    env->settings.ambientLight = {0, 0, 0, 1};
    auto* light = n->AddComponent<Light>();
    light->color = sun;
    light->intensity = 1;
    light->shadows = LightShadows::None;
}

class ActiveSceneLookTest : public test::GlTest {};

TEST_F(ActiveSceneLookTest, TheActiveScenesSunAndSkyWin) {
    OpenGl(64, 64);
    SceneManager scenes;
    Scene* game = scenes.CreateScene("Game");
    Scene* variant = scenes.CreateScene("Variant");
    Scene* late = scenes.CreateScene("Late");  // a scene without a look of its own
    Node* camNode = game->CreateNode("Camera");
    camNode->SetPosition({0, 0, -3});
    camNode->AddComponent<Camera>()->clearFlags = CameraClearFlags::Skybox;
    // A white lit quad on the left half; the sky shows on the right.
    Node* quad = game->CreateNode("Quad");
    quad->SetPosition({-1, 0, 0});
    quad->SetLocalScale({2, 4, 1});
    quad->AddComponent<MeshFilter>()->mesh = SharedPrimitive(PrimitiveType::Quad);
    auto lit = std::make_shared<Material>("lit");
    lit->SetColor(Color::White());
    quad->AddComponent<MeshRenderer>()->materials.push_back(lit);
    AddLook(*game, {0, 0, 1, 1}, {1, 0, 0, 1});
    AddLook(*variant, {0, 1, 0, 1}, {0, 0, 1, 1});

    struct Case {
        const char* name;
        Scene* active;
        Color32 sky;
        int sunChannel;  // 0 red, 2 blue
    };
    const Case cases[] = {
        {"none: first light, latest sky", nullptr, {0, 255, 0, 255}, 0},
        {"the variant", variant, {0, 255, 0, 255}, 2},
        {"the game", game, {0, 0, 255, 255}, 0},
        {"a scene with no look", late, {0, 255, 0, 255}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scenes.SetActiveScene(c.active);
        renderer->Render(scenes);
        const Image img = Frame();
        EXPECT_TRUE(test::Near(img.Pixel(56, 32), c.sky, 6));
        const Color32 surface = img.Pixel(8, 32);
        const uint8_t channels[] = {surface.r, surface.g, surface.b};
        EXPECT_GT(channels[c.sunChannel], 100);
        EXPECT_LT(channels[2 - c.sunChannel], 30);
    }
}

}  // namespace
}  // namespace engine
