// A blast seen as a player would: an explosive shell strikes a plank tower and the glowing sphere
// shows in its emission colour, then fades away with the power. The picture mid-blast is kept for
// a look: <build>/screenshots/blast.png.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Primitives.h"
#include "tests/engine/render/GlTestSupport.h"
#include "tests/game/combat/CombatScene.h"

namespace {

using namespace combat_test;

class BlastDrawTest : public engine::test::GlTest {
protected:
    // Opens a portrait frame before each test body. The renderer and Frame() used below come from
    // the GlTest base.
    void SetUp() override { OpenGl(540, 960); }
};

// Every call makes a new material while the mesh is shared, so nodes can differ in colour. It adds
// a MeshRenderer, so it suits nodes that have none yet.
void Show(engine::Node& n, engine::PrimitiveType shape, engine::Color color, engine::Color emission = {}) {
    n.AddComponent<engine::MeshFilter>()->mesh = engine::SharedPrimitive(shape);
    auto m = std::make_shared<engine::Material>("lit");
    m->SetColor("_Color", color);
    m->SetColor("_EmissionColor", emission);
    n.AddComponent<engine::MeshRenderer>()->materials.push_back(m);
}

TEST_F(BlastDrawTest, TheBlastGlowsWhereTheShellStruckAndFadesWithItsPower) {
    CombatScene s;
    engine::Node* floor = s.Floor();
    // The visible ground is a child so that its scale of 40 leaves the floor node itself
    // unchanged.
    engine::Node* ground = floor->AddChild("Look");
    ground->SetLocalScale({40, 1, 40});
    Show(*ground, engine::PrimitiveType::Box, {0.55f, 0.62f, 0.5f, 1});
    engine::Node* sun = s.scene->CreateNode("Sun");
    sun->SetRotation(engine::Quaternion::Euler(50, -30, 0));
    sun->AddComponent<engine::Light>();
    engine::Node* eye = s.scene->CreateNode("Camera");
    eye->SetPosition({1.5f, 2, -1});
    // From (1.5, 2, -1) this direction leads to (0, 1.2, 6), a point on the tower's axis.
    eye->SetRotation(engine::Quaternion::LookRotation(Vector3(-1.5f, -0.8f, 7).Normalized()));
    engine::Camera* camera = eye->AddComponent<engine::Camera>();

    // A short tower of props in front of the camera.
    for (int i = 0; i < 4; ++i) {
        // Centres at 0.2, 0.6, 1.0 and 1.4 with a height of 0.4 make the boxes touch without
        // overlapping.
        DynamicObject* p = s.AddProp({0, 0.2f + 0.4f * i, 6}, {0.8f, 0.4f, 0.8f});
        Show(p->node(), engine::PrimitiveType::Box,
             i % 2 ? engine::Color{0.93f, 0.88f, 0.74f, 1} : engine::Color{0.78f, 0.55f, 0.32f, 1});
    }
    BulletRecipe recipe;
    recipe.explosive = true;
    // Without gravity the shell keeps its height of 0.6, the centre of the second box, and meets
    // the front face at z = 5.6.
    recipe.useGravity = false;
    recipe.radius = 0.08f;
    recipe.power = 3000;
    // Power falls as e^(-2t), from 3000 to a hundredth of that, 30, after about 2.3 s.
    recipe.powerDecay = 2;
    recipe.maxRadius = 1.2f;
    recipe.blastSpeed = 12;
    auto t = MakeBulletTemplate(recipe);
    // The glow: a sphere of diameter 1 in a hot emission colour, drawn by the explosion's model.
    engine::Node* glow = t->Root().Find("Explosion/Glow");
    // The template's glow node already carries a MeshRenderer, so its mesh and material are filled
    // in by hand instead of through Show. This happens before the bullet is made from the
    // template.
    glow->AddComponent<engine::MeshFilter>()->mesh = engine::SharedPrimitive(engine::PrimitiveType::Sphere);
    auto glowMaterial = std::make_shared<engine::Material>("lit");
    glowMaterial->SetColor("_Color", {1, 0.5f, 0.1f, 1});
    glowMaterial->SetColor("_EmissionColor", {3, 1.4f, 0.3f, 1});
    glow->GetComponent<engine::MeshRenderer>()->materials.push_back(glowMaterial);
    Show(*t->Root().Find("Model"), engine::PrimitiveType::Sphere, {0.2f, 0.2f, 0.25f, 1});

    Bullet* b = s.Fire(Bullet::FromTemplate(*t), {0, 0.6f, 1}, {0, 0, 1});
    for (int i = 0; i < 60 && !b->explosion->Exploded(); ++i) s.Step();
    ASSERT_TRUE(b->explosion->Exploded());
    s.Step(6);
    const Vector3 blastAt = b->explosion->node().Position();
    const Vector3 screen = camera->WorldToScreenPoint(blastAt);
    const int px = static_cast<int>(screen.x), py = static_cast<int>(screen.y);

    renderer->Render(s.manager);
    engine::Image mid = Frame();
    // The pixel is used as an index, so its upper bounds are checked first.
    ASSERT_GT(mid.width, px);
    ASSERT_GT(mid.height, py);
    const engine::Color32 hot = mid.Pixel(px, py);
    EXPECT_GT(hot.r, 230) << int(hot.r) << "," << int(hot.g) << "," << int(hot.b);
    // Tells the glow from the planks by their plain colours: the pale one has red only about 48
    // above blue, and the darker one has a red of about 199, below the 230 asked for above.
    EXPECT_GT(hot.r, hot.b + 60);
    const std::filesystem::path dir = std::filesystem::path(BRAWNFIRE_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(engine::WritePng((dir / "blast.png").string(), mid));

    s.Step(200);  // ln(100) / 2 ≈ 2.3 s: the blast is over
    EXPECT_FALSE(b->explosion->BlastActive());
    renderer->Render(s.manager);
    // The camera has not moved, so the same pixel can be compared. The explosion is read again
    // after the blast, so the bullet must outlive it.
    const engine::Color32 after = Frame().Pixel(px, py);
    EXPECT_LT(after.r, 220) << int(after.r) << "," << int(after.g) << "," << int(after.b);
}

}  // namespace
