// Lighting variants: "Lighting<N>" is loaded next to the game and made active, "Materials/<N>"
// replaces materials by name, and the shipped variant replaces what robots and cannons draw with.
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

// Builds a small content folder on disk and loads variants from it through the real routine, so
// the tests choose exactly which scenes and materials exist.
class LightingSceneTest : public ::testing::Test {
protected:
    LightingSceneTest() {
        Write("Scenes/LightingN.json", R"({"name": "LightingN", "components": [{"type": "LightingScene"}],
            "children": [{"name": "Sun", "components": [{"type": "Light", "intensity": 0.5}]}]})");
        Write("Materials/N/B.json", MaterialJson(0.25f));
        Write("Materials/N/Dead.json", MaterialJson(0.5f));
        Write("Materials/M/B.json", MaterialJson(0.75f));  // another variant's: never taken
        // This variant has a material folder but no LightingScene component, so a null result from
        // loading it comes from the component alone.
        Write("Scenes/LightingBare.json", R"({"name": "LightingBare", "children": [{"name": "Sun",
            "components": [{"type": "Light"}]}]})");
        Write("Materials/Bare/B.json", MaterialJson(0.75f));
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
    ASSERT_NE(lighting->OverrideMaterials(), nullptr);
    // Two are B and Dead from "Materials/N". The B of "Materials/M" would show as red 0.75 instead
    // of the 0.25 expected below.
    EXPECT_EQ(lighting->OverrideMaterials()->size(), 2u);
    ASSERT_NE(lighting->FindMaterial("B"), nullptr);
    EXPECT_FLOAT_EQ(lighting->FindMaterial("B")->color().r, 0.25f);
    EXPECT_FLOAT_EQ(lighting->FindMaterial("Dead")->color().r, 0.5f);
}

TEST_F(LightingSceneTest, ASceneWithoutTheComponentIsStillActiveButBringsNoMaterials) {
    // The scene itself still loads and becomes active; only the returned component is null, so
    // callers cannot take null to mean that nothing was loaded.
    EXPECT_EQ(Load("Bare"), nullptr);
    ASSERT_NE(scenes->scenes.FindScene("LightingBare"), nullptr);
    EXPECT_EQ(scenes->scenes.GetActiveScene(), scenes->scenes.FindScene("LightingBare"));
}

TEST_F(LightingSceneTest, AMissingVariantGivesNoneAndLeavesTheActiveSceneAlone) {
    engine::LogCapture log;
    EXPECT_EQ(Load("Missing"), nullptr);
    EXPECT_EQ(scenes->scenes.GetActiveScene(), nullptr);
    // The one scene left is the main one: a failed load leaves no empty scene behind.
    EXPECT_EQ(scenes->scenes.SceneCount(), 1u);
    EXPECT_TRUE(log.Contains("LightingMissing"));
}

TEST_F(LightingSceneTest, FindMaterialBeforeLoadingOrForAnUnknownName) {
    // Built without a node or a load, so it has no material map at all, which is a different case
    // from a map that lacks the name.
    LightingScene unloaded;
    EXPECT_EQ(unloaded.FindMaterial("B"), nullptr);
    unloaded.ReplaceMaterials(*scenes->main->CreateNode("Nothing"));  // no map: nothing to do
    LightingScene* lighting = Load("N");
    ASSERT_NE(lighting, nullptr);
    EXPECT_EQ(lighting->FindMaterial("A"), nullptr);
    EXPECT_EQ(lighting->FindMaterial(""), nullptr);
    EXPECT_EQ(lighting->FindMaterial("b"), nullptr);  // names match exactly
}

TEST_F(LightingSceneTest, TwoMaterialsOfOneNameKeepTheFirstAndSaySo) {
    // Both files name their material "Same", so the map's key is the material's own name and not
    // the file's. A is read before B, so red 0.1 stays and 0.2 is dropped with an error.
    Write("Materials/Twice/A.json", MaterialJson(0.1f, "Same"));
    Write("Materials/Twice/B.json", MaterialJson(0.2f, "Same"));
    engine::LogCapture log;
    LightingScene::MaterialMap map = LightingScene::LoadMaterials("Materials/Twice");
    ASSERT_EQ(map.size(), 1u);
    EXPECT_FLOAT_EQ(map.at("Same")->color().r, 0.1f);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "Same"));
}

// Slot by slot, by name, on every active renderer under the root (the root's own included).
TEST_F(LightingSceneTest, ReplaceMaterialsSwapsOnlyTheSlotsWhoseNameIsOverridden) {
    LightingScene lighting;
    auto overrideB = std::make_shared<Material>("lit", "B");
    // Hands the map over directly, so this test needs neither a scene file nor the loading
    // routine.
    lighting.ManualStart({{"B", overrideB}});

    engine::Node* root = scenes->main->CreateNode("Root");
    engine::Node* hidden = root->AddChild("Hidden");
    hidden->SetActive(false);
    // The override is also called "B", so only comparing pointers shows whether a slot was
    // swapped. The renderers cover a name without an override, an empty slot, an inactive node and
    // an empty material list.
    auto a = std::make_shared<Material>("lit", "A");
    auto b = std::make_shared<Material>("lit", "B");
    auto* onRoot = root->AddComponent<engine::MeshRenderer>();
    onRoot->materials = {a, b};
    auto* child = root->AddChild("Child")->AddComponent<engine::MeshRenderer>();
    child->materials = {b, nullptr};
    auto* inactive = hidden->AddComponent<engine::MeshRenderer>();
    inactive->materials = {b};
    auto* colourOnly = root->AddChild("Plain")->AddComponent<engine::MeshRenderer>();

    // On the root {a, b} becomes {a, overrideB}: slots keep their count and order, because a
    // slot's index ties the material to its part of the mesh. The null slot must be passed over
    // without being dereferenced.
    lighting.ReplaceMaterials(*root);
    ASSERT_EQ(onRoot->materials.size(), 2u);
    EXPECT_EQ(onRoot->materials[0], a);
    EXPECT_EQ(onRoot->materials[1], overrideB);
    EXPECT_EQ(child->materials[0], overrideB);
    EXPECT_EQ(child->materials[1], nullptr);
    EXPECT_EQ(inactive->materials[0], b);
    EXPECT_TRUE(colourOnly->materials.empty());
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
    // Reduces each path to its last part, so "Robots/Materials/Dead" is stored as "Dead", the form
    // the override map uses as its key. A path without a slash would be kept whole, since npos + 1
    // wraps to 0.
    for (const char* folder :
         {"Levels/Materials", "Props/Materials", "Robots/Materials", "Player/Materials", "Cannons/Materials"})
        for (const std::string& path : scenes.resources.ListFolder(folder))
            shipped.insert(path.substr(path.rfind('/') + 1));
    ASSERT_NE(lighting->OverrideMaterials(), nullptr);
    for (const auto& [name, material] : *lighting->OverrideMaterials()) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(shipped.contains(name));
    }
    // The overrides must include these names. The next test, for one, looks up "Dead" to check a
    // killed robot.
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
    // The lighting must be handed over before Die, since that is where the robot gets the variant
    // whose "Dead" material it switches to. The test passes null for the first two arguments
    // because dying here needs neither.
    enemy->ManualStart(nullptr, nullptr, 1, lighting);
    enemy->Die();
    ASSERT_NE(enemy->renderer.Get(), nullptr);
    EXPECT_EQ(enemy->renderer->sharedMaterial(), lighting->FindMaterial("Dead").get());

    auto cannon = scenes.resources.Load<engine::Template>("Cannons/CannonDefault");
    ASSERT_NE(cannon, nullptr);
    engine::Node* node = cannon->Instantiate(scenes.main);
    lighting->ReplaceMaterials(*node);
    // Collected after the replacement, so the loop sees the final slots. An override has the name
    // of the material it replaced, so looking up a slot's current name still finds the entry that
    // should be in it. Slots whose name has no override are left out of the count.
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
    // Without this the loop would also pass for a cannon that has no overridden material, having
    // compared nothing.
    EXPECT_GT(replaced, 0);
}

}  // namespace
