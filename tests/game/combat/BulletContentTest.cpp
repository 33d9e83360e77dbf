#include <gtest/gtest.h>

#include <string>

#include "engine/physics/PhysicsRegistration.h"
#include "engine/render/RenderRegistration.h"
#include "engine/scene/ComponentRegistry.h"
#include "game/host/GameComponents.h"
#include "tests/game/combat/CombatScene.h"

namespace {

using namespace combat_test;

// A bullet root with a body, a collider, a model and an optional explosion, minus what a case drops.
std::string BulletJson(const std::string& bulletFields, const std::string& explosion = "") {
    // The fields passed in are pasted verbatim after a comma, so they must be non-empty JSON
    // members without a trailing comma.
    std::string children = R"([{"name": "Model", "components": [{"type": "MeshRenderer"}]})";
    if (!explosion.empty()) children += ", " + explosion;
    children += "]";
    return R"({"name": "Broken", "components": [{"type": "Rigidbody", "mass": 0.1},
        {"type": "SphereCollider", "radius": 0.05},
        {"type": "Bullet", )" +
           bulletFields + R"(}], "children": )" + children + "}";
}

// Cases that need more fields append them to this text with a leading comma.
const char* kFullBullet = R"("body": {"ref": ""}, "collider": {"ref": ""}, "renderer": {"ref": "Model"})";

TEST(BulletContent, ABrokenBulletTemplateIsLoggedByFileAndFieldAndFiresNothing) {
    engine::ComponentRegistry registry;
    engine::RegisterPhysicsComponents(registry);
    engine::RegisterRenderComponents(registry);
    RegisterGameComponents(registry);
    engine::TemplateLoader loader(registry, nullptr);
    // The renderer reference is given, so the trigger is the one thing this explosion lacks.
    const std::string explosionWithoutTrigger =
        R"({"name": "Explosion", "components": [{"type": "MeshRenderer"}, {"type": "BulletExplosion", "renderer": {"ref": "Explosion"}}]})";
    struct Case {
        std::string json;
        // The message text expected right after the file name, not just a field name.
        const char* field;
    } cases[] = {
        {BulletJson(R"("collider": {"ref": ""}, "renderer": {"ref": "Model"})"), "body is missing"},
        {BulletJson(R"("body": {"ref": ""}, "renderer": {"ref": "Model"})"), "collider is missing"},
        {BulletJson(R"("body": {"ref": ""}, "collider": {"ref": ""})"), "renderer is missing"},
        {BulletJson(std::string(kFullBullet) + R"(, "life": 0)"), "life must be positive"},
        {BulletJson(std::string(kFullBullet) + R"(, "explosion": {"ref": "Explosion"})",
                    explosionWithoutTrigger),
         "explosion.trigger is missing"},
        {R"({"name": "Broken", "components": [{"type": "Rigidbody"}]})", "Bullet is missing on the root"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // A fresh capture for each case, so an earlier case's error cannot satisfy this one.
        engine::LogCapture log;
        auto t = loader.Parse(c.json, "Bullets/Broken");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(Bullet::FromTemplate(*t), nullptr);
        EXPECT_TRUE(log.Contains(engine::LogType::Error, std::string("Bullets/Broken.json: ") + c.field))
            << (log.Entries().empty() ? "" : log.Entries().back().message);
    }
    // The control: the same JSON with nothing dropped is accepted, so the nulls above come from
    // the flaws.
    auto good = loader.Parse(BulletJson(kFullBullet), "Bullets/Good");
    ASSERT_NE(good, nullptr);
    EXPECT_NE(Bullet::FromTemplate(*good), nullptr);
}

TEST(BulletContent, FiringWithoutAUsableTemplateIsLoggedOnceAndTheRestPlaysOn) {
    CombatScene s({0, 0, 0});
    engine::LogCapture log;
    for (int i = 0; i < 3; ++i) {
        Vector3 recoil =
            s.bullets->Fire({.cannon = s.cannon, .direction = {0, 0, 1}, .cannonToTarget = {0, 0, 1}});
        EXPECT_EQ(recoil.SqrMagnitude(), 0);
    }
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    EXPECT_TRUE(s.bullets->Actives().empty());
    EXPECT_EQ(s.bullets->ShotCount(), 0);

    BulletRecipe recipe;
    recipe.useGravity = false;
    auto t = MakeBulletTemplate(recipe);
    Bullet* b = s.Fire(Bullet::FromTemplate(*t), {0, 1, 0}, {0, 0, 1});
    s.Step(5);
    EXPECT_GT(b->Body()->Position().z, 0.5f);
}

}  // namespace
