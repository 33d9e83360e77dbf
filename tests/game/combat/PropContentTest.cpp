#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/AudioComponents.h"
#include "engine/physics/PhysicsRegistration.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/RenderRegistration.h"
#include "engine/resources/Resources.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/UiComponents.h"
#include "game/host/AllTypes.h"
#include "game/host/GameComponents.h"
#include "kit/input/InputComponents.h"
#include "kit/rendering/RenderingComponents.h"
#include "kit/services/ServicesComponents.h"
#include "kit/sound/SoundComponents.h"
#include "tests/game/combat/CombatScene.h"
#include "tests/support/GameScene.h"

namespace {

using namespace combat_test;
namespace fs = std::filesystem;

using Content = test_support::GameContent;

std::vector<std::string> TemplatesIn(const char* folder) {
    std::vector<std::string> paths;
    for (auto& e : fs::directory_iterator(fs::path(BRAWNFIRE_CONTENT_DIR) / folder))
        if (e.path().extension() == ".json")
            paths.push_back(std::string(folder) + "/" + e.path().stem().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(PropContent, EveryPropAndTargetTemplateReadsCleanlyAndWiresItsBodies) {
    engine::LogCapture log;
    Content content;
    std::vector<std::string> paths = TemplatesIn("Props");
    for (const std::string& p : TemplatesIn("Targets")) paths.push_back(p);
    // Without a lower bound an empty folder would let the loop below pass without checking
    // anything.
    ASSERT_GE(paths.size(), 5u);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        auto t = content.Load(path);
        ASSERT_NE(t, nullptr);
        std::vector<DynamicObject*> props;
        t->Root().GetComponentsInChildren(props, true);
        std::vector<TestTarget*> targets;
        t->Root().GetComponentsInChildren(targets, true);
        EXPECT_FALSE(props.empty() && targets.empty());
        for (DynamicObject* p : props) {
            // An assertion rather than an expectation, because the next line dereferences the
            // body.
            ASSERT_TRUE(p->body);
            EXPECT_EQ(p->body->GetNode(), p->GetNode());
            for (auto& j : p->breakJoints) EXPECT_TRUE(j) << p->node().name;
        }
        for (TestTarget* target : targets) EXPECT_TRUE(target->body);
    }
    // The capture was opened before Content was built, so errors from type registration count as
    // well as those from loading.
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

// Every structure stands by itself for three seconds and comes down under one blast.
TEST(PropContent, StructuresStandUntilABlastBringsThemDown) {
    Content content;
    BulletRecipe recipe;
    recipe.explosive = true;
    recipe.useGravity = false;
    recipe.guide = 20;
    recipe.fuseRadius = 0.02f;  // inside the bullet: the blast then enters what the bullet touched
    recipe.power = 4000;
    recipe.powerDecay = 4;
    recipe.maxRadius = 1.5f;
    recipe.blastSpeed = 15;
    auto shellTemplate = MakeBulletTemplate(recipe, "Shell");
    const Bullet* shell = Bullet::FromTemplate(*shellTemplate);
    for (const char* name : {"Props/CrateStack", "Props/Tower", "Props/Gate", "Props/Column"}) {
        SCOPED_TRACE(name);
        // A scene per structure keeps the debris of one blast away from the next structure.
        CombatScene s;
        s.Floor();
        auto t = content.Load(name);
        ASSERT_NE(t, nullptr);
        engine::Node* structure = t->Instantiate(s.scene);
        structure->SetPosition({0, 0, 6});
        structure->GetComponentsInChildren(s.props);
        ASSERT_FALSE(s.props.empty());
        // Start positions share their index with s.props; both distance loops rely on that
        // pairing.
        std::vector<Vector3> start;
        for (DynamicObject* p : s.props) start.push_back(p->body->Position());
        s.Step(150);
        // Holds the largest shift of a single part, so one sliding crate is enough to fail the
        // check.
        float settled = 0;
        for (size_t i = 0; i < s.props.size(); ++i)
            settled = std::max(settled, Vector3::Distance(s.props[i]->body->Position(), start[i]));
        EXPECT_LT(settled, 0.05f);

        // Aim at the topmost part.
        DynamicObject* top = s.props[0];
        for (DynamicObject* p : s.props)
            if (p->body->Position().y > top->body->Position().y) top = p;
        s.Fire(shell, {0, top->body->Position().y, 0}, {0, 0, 1}, top->body.Get());
        s.Step(150);
        // Measured from the start positions, not the settled ones. With settling below 0.05, a
        // shift above 0.5 leaves at least 0.45 that came after the shot.
        float moved = 0;
        for (size_t i = 0; i < s.props.size(); ++i)
            moved = std::max(moved, Vector3::Distance(s.props[i]->body->Position(), start[i]));
        EXPECT_GT(moved, 0.5f);
        // Movement alone could come from the shell's impact; this asks that an explosion hit was
        // reported too.
        EXPECT_GE(s.cannon->Count(LevelEffectType::ExplosionHit), 1);
    }
}

TEST(PropContent, EveryLevelReadsCleanlyWithItsPropsWired) {
    engine::LogCapture log;
    Content content;
    for (const std::string& path : TemplatesIn("Levels/Main")) {
        SCOPED_TRACE(path);
        auto t = content.Load(path);
        ASSERT_NE(t, nullptr);
        std::vector<DynamicObject*> props;
        t->Root().GetComponentsInChildren(props, true);
        EXPECT_GE(props.size(), 5u);
        for (DynamicObject* p : props) EXPECT_TRUE(p->body) << p->node().name;
    }
    // Each error becomes a failure with its own message, which tells more than a bare count when
    // one of many levels is wrong.
    for (const auto& e : log.Entries())
        if (e.type == engine::LogType::Error) ADD_FAILURE() << e.message;
}

}  // namespace
