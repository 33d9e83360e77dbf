// Lighting variants: "Lighting<N>" is loaded next to the game and made active, "Materials/<N>"
// goes over every material loaded afterwards by name, and the shipped variant is what robots and
// cannons then draw with.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "../../support/TempDir.h"
#include "AdditiveScenes.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "game/combat/Enemy.h"
#include "game/effects/LightingScene.h"

namespace {

using additive_test::AdditiveScenes;
using engine::Material;

// The red value marks which file a material came from. Without a name the JSON has no "name"
// entry, and the material goes by its file name: "B.json" is found as "B".
std::string MaterialJson(float r, const std::string& name = {}) {
    std::string named = name.empty() ? "" : "\"name\": \"" + name + "\", ";
    return "{" + named + "\"shader\": \"lit\", \"properties\": {\"_Color\": [" + std::to_string(r) +
           ", 0, 0, 1]}}";
}

class LightingSceneTest : public ::testing::Test {
protected:
    LightingSceneTest() {
        Write("Scenes/LightingN.json", R"({"name": "LightingN", "components": [{"type": "LightingScene"}],
            "children": [{"name": "Sun", "components": [{"type": "Light", "intensity": 0.5}]}]})");
        Write("Materials/N/B.json", MaterialJson(0.25f));
        Write("Materials/N/Dead.json", MaterialJson(0.5f));
        Write("Materials/M/B.json", MaterialJson(0.75f));  // another variant's: never taken
        Write("Scenes/LightingBare.json", R"({"name": "LightingBare", "children": [{"name": "Sun",
            "components": [{"type": "Light"}]}]})");
        Write("Materials/Bare/B.json", MaterialJson(0.75f));
        Write("Things/Materials/B.json", MaterialJson(0.9f));  // the plain looks
        Write("Things/Materials/C.json", MaterialJson(0.6f));
        Write("Things/Box.json", R"({"name": "Box", "components": [{"type": "MeshRenderer", "materials":
            [{"asset": "Things/Materials/B"}, {"asset": "Things/Materials/C"}]}]})");
        scenes = std::make_unique<AdditiveScenes>(dir.Path());
    }

    // The parent folders come first because an ofstream does not create them. The temporary stream
    // closes at the end of its statement, so the file is complete before anything loads it.
    void Write(const std::string& path, const std::string& text) {
        std::filesystem::path file = dir.Path() / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    // Runs the loading routine to its end and returns what it left in the result. The result is
    // shared so that it stays valid for the routine and this method alike. Null means no
    // LightingScene was found; a negative return from Run fails the test.
    LightingScene* Load(const std::string& name) {
        auto result = std::make_shared<LightingScene::LoadResult<LightingScene>>();
        EXPECT_GE(scenes->Run(LightingScene::CoLoad<LightingScene>(name, result)), 0);
        return result->value;
    }

    // Declared before the scenes, so it is destroyed after them and the folder outlives whatever
    // reads from it.
    TempDir dir{"brawnfire-lighting"};
    std::unique_ptr<AdditiveScenes> scenes;
};

TEST_F(LightingSceneTest, LoadsTheSceneLightingNAndTheMaterialsOfMaterialsN) {
    LightingScene* lighting = Load("N");
    ASSERT_NE(lighting, nullptr);
    engine::Scene* scene = scenes->scenes.FindScene("LightingN");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(lighting->GetNode()->GetScene(), scene);
    EXPECT_EQ(scenes->scenes.GetActiveScene(), scene);
    // It shares the main world: nothing of its own to step.
    EXPECT_EQ(scene->GetSystem<engine::PhysicsWorld>(), scenes->main->GetSystem<engine::PhysicsWorld>());
    EXPECT_EQ(lighting->VariantFolder(), "Materials/N");
    EXPECT_EQ(scenes->resources.Overlay<Material>(), "Materials/N");
    ASSERT_NE(lighting->FindMaterial("B"), nullptr);
    EXPECT_FLOAT_EQ(lighting->FindMaterial("B")->color().r, 0.25f);
    EXPECT_FLOAT_EQ(lighting->FindMaterial("Dead")->color().r, 0.5f);
}

TEST_F(LightingSceneTest, ASceneWithoutTheComponentIsStillActiveButBringsNoMaterials) {
    EXPECT_EQ(Load("Bare"), nullptr);
    EXPECT_EQ(scenes->resources.Overlay<Material>(), "");
    EXPECT_FLOAT_EQ(scenes->resources.Load<Material>("Things/Materials/B")->color().r, 0.9f);
    ASSERT_NE(scenes->scenes.FindScene("LightingBare"), nullptr);
    EXPECT_EQ(scenes->scenes.GetActiveScene(), scenes->scenes.FindScene("LightingBare"));
}

TEST_F(LightingSceneTest, AMissingVariantGivesNoneAndLeavesTheActiveSceneAlone) {
    engine::LogCapture log;
    EXPECT_EQ(Load("Missing"), nullptr);
    EXPECT_EQ(scenes->scenes.GetActiveScene(), nullptr);
    EXPECT_EQ(scenes->scenes.SceneCount(), 1u);
    EXPECT_TRUE(log.Contains("LightingMissing"));
    EXPECT_EQ(scenes->resources.Overlay<Material>(), "");
}

TEST_F(LightingSceneTest, FindMaterialBeforeLoadingOrForAnUnknownName) {
    LightingScene unloaded;
    EXPECT_EQ(unloaded.FindMaterial("B"), nullptr);
    LightingScene* lighting = Load("N");
    ASSERT_NE(lighting, nullptr);
    EXPECT_EQ(lighting->FindMaterial("A"), nullptr);
    EXPECT_EQ(lighting->FindMaterial(""), nullptr);
    EXPECT_EQ(lighting->FindMaterial("b"), nullptr);  // names match exactly
}

// Slot by slot, by name: what loads after the variant draws with its material where it has one of
// that name and with the plain one elsewhere; what was loaded before keeps its look.
TEST_F(LightingSceneTest, MaterialsLoadedAfterTheVariantTakeItsOnesByName) {
    Write("Things/Materials/Dead.json", MaterialJson(0.3f));
    std::shared_ptr<Material> before = scenes->resources.Load<Material>("Things/Materials/Dead");
    ASSERT_NE(before, nullptr);
    LightingScene* lighting = Load("N");
    ASSERT_NE(lighting, nullptr);
    EXPECT_EQ(scenes->resources.Load<Material>("Things/Materials/Dead"), before);
    EXPECT_FLOAT_EQ(before->color().r, 0.3f);

    auto box = scenes->resources.Load<engine::Template>("Things/Box");
    ASSERT_NE(box, nullptr);
    auto* renderer = box->Instantiate(scenes->main)->GetComponent<engine::MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    ASSERT_EQ(renderer->materials.size(), 2u);
    EXPECT_EQ(renderer->materials[0], lighting->FindMaterial("B"));  // one object, whichever path asked
    EXPECT_FLOAT_EQ(renderer->materials[0]->color().r, 0.25f);
    EXPECT_EQ(lighting->FindMaterial("C"), nullptr);
    ASSERT_NE(renderer->materials[1], nullptr);
    EXPECT_FLOAT_EQ(renderer->materials[1]->color().r, 0.6f);
}

// The shipped variants, read from the game's content.
class ShippedLightingTest : public ::testing::Test {
protected:
    AdditiveScenes scenes{BRAWNFIRE_CONTENT_DIR};
};

TEST_F(ShippedLightingTest, Variant28IsASceneWithItsOwnSunAndEveryOverrideReplacesAShippedMaterial) {
    auto result = std::make_shared<LightingScene::LoadResult<LightingScene>>();
    ASSERT_GE(scenes.Run(LightingScene::CoLoad<LightingScene>("28", result)), 0);
    LightingScene* lighting = result->value;
    ASSERT_NE(lighting, nullptr);
    engine::Scene* scene = scenes.scenes.GetActiveScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->Name(), "Lighting28");
    ASSERT_NE(scene->Root(0)->GetComponentInChildren<engine::Light>(), nullptr);
    ASSERT_NE(scene->Root(0)->GetComponentInChildren<engine::RenderEnvironment>(), nullptr);

    // An override whose name nothing uses would silently change nothing.
    std::set<std::string> shipped;
    for (const char* folder :
         {"Levels/Materials", "Props/Materials", "Robots/Materials", "Player/Materials", "Cannons/Materials"})
        for (const std::string& path : scenes.resources.ListFolder(folder))
            shipped.insert(path.substr(path.rfind('/') + 1));
    const std::vector<std::string> variants = scenes.resources.ListFolder(lighting->VariantFolder());
    EXPECT_FALSE(variants.empty());
    for (const std::string& path : variants) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(shipped.contains(path.substr(path.rfind('/') + 1)));
    }
    for (const char* name : {"Dead", "CannonDefaultGlow", "EnemyCannonGlow"})
        EXPECT_NE(lighting->FindMaterial(name), nullptr) << name;
}

TEST_F(ShippedLightingTest, ARobotDiesInTheVariantsDeadMaterialAndACannonTakesItsPalette) {
    auto result = std::make_shared<LightingScene::LoadResult<LightingScene>>();
    ASSERT_GE(scenes.Run(LightingScene::CoLoad<LightingScene>("28", result)), 0);
    LightingScene* lighting = result->value;
    ASSERT_NE(lighting, nullptr);

    auto robot = scenes.resources.Load<engine::Template>("Robots/Walker");
    ASSERT_NE(robot, nullptr);
    Enemy* enemy = robot->Instantiate(scenes.main)->GetComponent<Enemy>();
    ASSERT_NE(enemy, nullptr);
    enemy->ManualStart(nullptr, nullptr, 1);
    enemy->Die();
    ASSERT_NE(enemy->renderer.Get(), nullptr);
    EXPECT_EQ(enemy->renderer->sharedMaterial(), lighting->FindMaterial("Dead").get());

    auto cannon = scenes.resources.Load<engine::Template>("Cannons/CannonDefault");
    ASSERT_NE(cannon, nullptr);
    engine::Node* node = cannon->Instantiate(scenes.main);
    std::vector<engine::MeshRenderer*> renderers;
    node->GetComponentsInChildren(renderers);
    int replaced = 0;
    for (engine::MeshRenderer* r : renderers)
        for (const auto& m : r->materials) {
            ASSERT_NE(m, nullptr);
            if (std::shared_ptr<Material> variant = lighting->FindMaterial(m->name)) {
                EXPECT_EQ(m, variant) << m->name;
                ++replaced;
            }
        }
    EXPECT_GT(replaced, 0);
}

}  // namespace
