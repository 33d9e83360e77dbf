// Materials and textures by path, and templates that name them: the way levels get their looks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/RenderRegistration.h"
#include "engine/render/Texture2D.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Template.h"
#include "tests/support/TempDir.h"

namespace engine {
namespace {

// Builds a small content folder on disk before each test, loads materials from it through
// Resources, and checks what comes back: shader, properties, textures, and the log entry when
// something is missing or broken. The tests start from the same three material files and one
// texture, so the counts and names they expect depend on what SetUp writes. The template test goes
// one step further: a template names a material by path, and the instantiated node must carry it.
class RenderAssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        temp = std::make_unique<TempDir>("brawnfire-assets");
        root = temp->Path();
        // Write opens a plain ofstream, which creates no folders, so both must exist first.
        std::filesystem::create_directories(root / "Materials");
        std::filesystem::create_directories(root / "Textures");
        Image img(2, 2, {10, 20, 30, 255});
        WritePng((root / "Textures/Dots.png").string(), img);
        Write(
            "Materials/Red.json",
            R"({"shader": "lit", "properties": {"_Color": [1, 0, 0, 1], "_Glossiness": 0.25, "_MainTex": "Textures/Dots"}})");
        // Textures/Gone is never written, yet the material that names it must still load.
        Write("Materials/Glow.json",
              R"({"shader": "unlit", "renderQueue": 3000, "properties": {"_MainTex": "Textures/Gone"}})");
        Write("Materials/Broken.json", R"({"shader": "lit", "properties": {"_Color": [1, "x"]}})");
        resources = std::make_unique<Resources>(root);
        RegisterRenderLoaders(*resources);
    }
    void TearDown() override {
        // The reverse of the order in SetUp: Resources was built on the folder that temp holds, so
        // it goes first.
        resources.reset();
        temp.reset();
    }
    void Write(const std::string& rel, const std::string& text) { std::ofstream(root / rel) << text; }

    std::unique_ptr<TempDir> temp;
    std::filesystem::path root;
    std::unique_ptr<Resources> resources;
};

TEST_F(RenderAssetsTest, MaterialFileGivesShaderPropertiesAndTextures) {
    auto m = resources->Load<Material>("Materials/Red");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->name, "Red");
    EXPECT_EQ(m->ShaderName(), "lit");
    EXPECT_EQ(m->color(), Color(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(m->GetFloat("_Glossiness"), 0.25f);
    // The cast gives null for a missing texture and for one of another type, so the next check
    // covers both.
    auto* tex = dynamic_cast<Texture2D*>(m->mainTexture());
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->GetPixel(1, 1), Color32(10, 20, 30, 255));
    EXPECT_EQ(resources->Load<Material>("Materials/Red"), m) << "loaded once, shared";
}

TEST_F(RenderAssetsTest, MissingTextureInAMaterialIsMagentaAndLogged) {
    LogCapture log;
    auto m = resources->Load<Material>("Materials/Glow");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->RenderQueueValue(), 3000);
    auto* tex = dynamic_cast<Texture2D*>(m->mainTexture());
    ASSERT_NE(tex, nullptr);
    EXPECT_TRUE(tex->IsFallback());
    EXPECT_TRUE(log.Contains(LogType::Error, "Textures/Gone"));
}

TEST_F(RenderAssetsTest, BrokenMaterialIsNoneAndNamesTheFile) {
    LogCapture log;
    EXPECT_FALSE(resources->Load<Material>("Materials/Broken"));
    EXPECT_TRUE(log.Contains(LogType::Error, "Materials/Broken.json"));
    // Three files lie in the folder and one fails, so LoadAll must drop the failure instead of
    // returning a null entry: 3 - 1 = 2.
    EXPECT_EQ(resources->LoadAll<Material>("Materials").size(), 2u);
}

TEST_F(RenderAssetsTest, TemplateMeshRendererTakesItsMaterialsAndPrimitive) {
    ComponentRegistry registry;
    RegisterRenderComponents(registry);
    // The template names its material only by path, so the loader needs this Resources to resolve
    // it.
    TemplateLoader loader(registry, resources.get());
    auto t = loader.Parse(R"({"name": "Crate", "layer": 3, "components": [
        {"type": "MeshFilter", "primitive": "Box"},
        {"type": "MeshRenderer", "materials": [{"asset": "Materials/Red"}], "castShadows": false},
        {"type": "Light", "intensity": 2}]})",
                          "Test/Crate");
    ASSERT_TRUE(t);
    SceneManager scenes;
    Node* n = t->Instantiate(scenes.CreateScene("Level"));
    ASSERT_TRUE(n);
    auto* mr = n->GetComponent<MeshRenderer>();
    ASSERT_TRUE(mr);
    ASSERT_EQ(mr->materials.size(), 1u);
    EXPECT_EQ(mr->sharedMaterial()->name, "Red");
    EXPECT_FALSE(mr->castShadows);
    ASSERT_NE(n->GetComponent<MeshFilter>()->GetMesh(), nullptr);
    EXPECT_EQ(n->GetComponent<MeshFilter>()->GetMesh()->name, "Box");
    EXPECT_FLOAT_EQ(n->GetComponent<Light>()->intensity, 2);
}

}  // namespace
}  // namespace engine
