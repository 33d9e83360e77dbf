// A scene with a physics world of its own: loaded by name, stepped only by whole fixed steps its
// owner asks for, and picked into from a screen point.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../support/TempDir.h"
#include "AdditiveScenes.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "game/combat/DummyPlayer.h"
#include "game/effects/MultiPhysicsScene.h"

namespace {

using additive_test::AdditiveScenes;
using engine::Vector3;

// Raycast is for derived scenes; this one lets the tests ask.
class PickingScene : public MultiPhysicsScene {
    // Both overloads pass the same limits on to Raycast, so they differ only in whether the hit
    // point is reported.
    ENGINE_COMPONENT(PickingScene)
    template <class T>
    T* Pick(Vector3& hitPoint, const engine::PointerEventData& e, const engine::Camera& camera) {
        return Raycast<T>(hitPoint, e, camera, 100, ~0u);
    }
    template <class T>
    T* Pick(const engine::PointerEventData& e, const engine::Camera& camera) {
        return Raycast<T>(e, camera, 100, ~0u);
    }
};

// Writes its scenes to a temporary content folder and loads them next to a main scene, so that the
// two physics worlds can be compared. The screen's state is global, so it is reset before and
// after each test.
class MultiPhysicsSceneTest : public ::testing::Test {
protected:
    MultiPhysicsSceneTest() {
        // A ball over the floor of a small showroom.
        Write("Scenes/Showroom.json", R"({"name": "Showroom", "components": [{"type": "MultiPhysicsScene"}],
            "children": [{"name": "Ball", "position": [0, 5, 0],
                          "components": [{"type": "Rigidbody", "mass": 1}, {"type": "SphereCollider", "radius": 0.5}]}]})");
        // A scene that loads but has no MultiPhysicsScene on it, for the case where the routine
        // finds a scene and still returns null.
        Write("Scenes/Empty.json", R"({"name": "Empty"})");
        scenes = std::make_unique<AdditiveScenes>(dir.Path());
        engine::Screen::Reset();
    }
    ~MultiPhysicsSceneTest() override { engine::Screen::Reset(); }

    void Write(const std::string& path, const std::string& text) {
        std::filesystem::path file = dir.Path() / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    // Waits for the loading routine to finish and returns the component it found, or null when the
    // scene is missing or has none.
    MultiPhysicsScene* Load(const std::string& name) {
        auto result = std::make_shared<MultiPhysicsScene::LoadResult<MultiPhysicsScene>>();
        EXPECT_GE(scenes->Run(MultiPhysicsScene::CoLoad<MultiPhysicsScene>(name, result)), 0);
        return result->value;
    }
    // Steps taken by a world, read from a body falling under g = -10 from rest (v = g dt n).
    static int StepsOf(const engine::Rigidbody& body) {
        // At a fixed step of 0.02 each step adds 0.2 to the falling speed, so a speed of 0.6 means
        // 3 steps. Rounding absorbs float error that a plain cast would turn into one step too
        // few. Valid only if gravity was set to -10 before the first step and nothing has touched
        // the body.
        return static_cast<int>(std::lround(-body.Velocity().y / (10 * engine::Time::fixedDeltaTime())));
    }

    TempDir dir{"brawnfire-multiphysics"};
    std::unique_ptr<AdditiveScenes> scenes;
};

TEST_F(MultiPhysicsSceneTest, LoadsTheNamedSceneWithAWorldOfItsOwn) {
    MultiPhysicsScene* showroom = Load("Showroom");
    ASSERT_NE(showroom, nullptr);
    engine::Scene* scene = scenes->scenes.FindScene("Showroom");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(showroom->GetNode()->GetScene(), scene);
    ASSERT_NE(scene->GetSystem<engine::PhysicsWorld>(), nullptr);
    EXPECT_NE(scene->GetSystem<engine::PhysicsWorld>(), scenes->main->GetSystem<engine::PhysicsWorld>());
    // Loading does not make it the active scene (only lighting variants are).
    EXPECT_EQ(scenes->scenes.GetActiveScene(), nullptr);
}

TEST_F(MultiPhysicsSceneTest, ASceneWithoutTheComponentOrNoSceneAtAllGivesNone) {
    engine::LogCapture log;
    EXPECT_EQ(Load("Empty"), nullptr);
    // Null does not mean that the scene was not loaded: it stays in the manager and has to be
    // unloaded like any other.
    EXPECT_NE(scenes->scenes.FindScene("Empty"), nullptr);
    EXPECT_EQ(Load("Nowhere"), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "Nowhere"));
}

TEST_F(MultiPhysicsSceneTest, StepsWholeFixedStepsAndCarriesTheRest) {
    struct Case {
        const char* name;
        std::vector<float> calls;
        std::vector<int> stepsAfterEach;
    };
    // Each entry lists the step count since loading, not per call. For "the half carried on", 0.05
    // gives 2 steps and leaves 0.01; the next 0.01 fills that up to 0.02 and gives the third.
    const Case cases[] = {
        {"one fixed step", {0.02f}, {1}}, {"two halves", {0.01f, 0.01f}, {0, 1}},
        {"two and a half", {0.05f}, {2}}, {"the half carried on", {0.05f, 0.01f}, {2, 3}},
        {"nothing", {0.0f}, {0}},
    };
    // The table's numbers are written for a fixed step of 0.02 and mean nothing with another one,
    // so the test stops here if it differs.
    ASSERT_FLOAT_EQ(engine::Time::fixedDeltaTime(), 0.02f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loaded anew for each case, so the ball starts at rest and no time is carried over from
        // the case before.
        MultiPhysicsScene* showroom = Load("Showroom");
        ASSERT_NE(showroom, nullptr);
        engine::Scene* scene = showroom->GetNode()->GetScene();
        scene->GetSystem<engine::PhysicsWorld>()->SetGravity({0, -10, 0});
        auto* ball = scene->Find("Showroom/Ball")->GetComponent<engine::Rigidbody>();
        for (size_t i = 0; i < c.calls.size(); ++i) {
            showroom->ManualFixedUpdate(c.calls[i]);
            EXPECT_EQ(StepsOf(*ball), c.stepsAfterEach[i]) << "after call " << i;
        }
        // Time left over must be less than one step; anything more is a step that was owed and not
        // taken.
        EXPECT_LT(showroom->PhysicsTime(), engine::Time::fixedDeltaTime());
        // The scene goes away, and the frame is ended, before the next case loads another one
        // under the same name.
        scenes->scenes.UnloadScene(scene);
        scenes->scenes.EndOfFrame();
    }
}

TEST_F(MultiPhysicsSceneTest, TheMainWorldStandsStillWhileTheScenesWorldSteps) {
    engine::Node* mainBall = scenes->main->CreateNode("MainBall");
    mainBall->SetPosition({0, 5, 0});
    auto* mainBody = mainBall->AddComponent<engine::Rigidbody>();
    mainBall->AddComponent<engine::SphereCollider>();
    // The main world gets the same gravity, so its ball would fall as well if anything stepped it.
    // Its speed can therefore be compared with exactly 0.
    scenes->main->GetSystem<engine::PhysicsWorld>()->SetGravity({0, -10, 0});
    MultiPhysicsScene* showroom = Load("Showroom");
    ASSERT_NE(showroom, nullptr);
    showroom->GetNode()->GetScene()->GetSystem<engine::PhysicsWorld>()->SetGravity({0, -10, 0});
    for (int i = 0; i < 10; ++i) showroom->ManualFixedUpdate(0.02f);
    EXPECT_EQ(
        StepsOf(*showroom->GetNode()->GetScene()->Find("Showroom/Ball")->GetComponent<engine::Rigidbody>()),
        10);
    EXPECT_EQ(mainBody->Velocity().y, 0);
    EXPECT_FLOAT_EQ(mainBall->Position().y, 5);
}

// A camera at the origin looking along +z at a plain box whose face is 3 m away and a dummy
// shooter's collider (on a child of the shooter) 5 m away, both on the screen's centre.
class MultiPhysicsRaycastTest : public ::testing::Test {
protected:
    // The boxes are 1 m deep and placed by their centres, so their near faces lie at 3.5 - 0.5 = 3
    // and 5.5 - 0.5 = 5. DummyPlayer sits on the parent of the node with the collider, so a pick
    // has to search upwards from what it hit.
    MultiPhysicsRaycastTest() {
        engine::Screen::Reset();
        scene = manager.CreateScene("Showroom");
        scene->AddSystem<engine::PhysicsWorld>();
        engine::Node* root = scene->CreateNode("Showroom");
        picking = root->AddComponent<PickingScene>();
        engine::Node* cam = scene->CreateNode("Camera");
        camera = cam->AddComponent<engine::Camera>();
        engine::Node* plain = scene->CreateNode("Plain");
        plain->SetPosition({0, 0, 3.5f});
        plain->AddComponent<engine::BoxCollider>()->size = {1, 1, 1};
        engine::Node* shooter = scene->CreateNode("Shooter");
        dummy = shooter->AddComponent<DummyPlayer>();
        engine::Node* part = shooter->AddChild("Body");
        part->SetPosition({0, 0, 5.5f});
        part->AddComponent<engine::BoxCollider>()->size = {1, 1, 1};
        // No physics step runs in these tests, so the positions set above have to be brought into
        // the world by hand before a ray is cast.
        scene->GetSystem<engine::PhysicsWorld>()->SyncTransforms();
        // Taken from the screen's current size, so the ray runs along the camera's axis whatever
        // that size is. The other point lies by a corner, where the ray misses both boxes.
        centre.position = {engine::Screen::width() / 2.0f, engine::Screen::height() / 2.0f};
        aside.position = {1, 1};
    }
    ~MultiPhysicsRaycastTest() override { engine::Screen::Reset(); }

    engine::SceneManager manager;
    engine::Scene* scene = nullptr;
    PickingScene* picking = nullptr;
    engine::Camera* camera = nullptr;
    DummyPlayer* dummy = nullptr;
    engine::PointerEventData centre, aside;
};

TEST_F(MultiPhysicsRaycastTest, TheNearestOwnerWinsOverANearerPlainCollider) {
    // Starts at a value no hit can give, so a hit point that was never written would show.
    Vector3 hitPoint{9, 9, 9};
    EXPECT_EQ(picking->Pick<DummyPlayer>(hitPoint, centre, *camera), dummy);
    // A depth of 5 is the shooter's face; 3 would mean that the point was taken from the plain box
    // in front of it.
    EXPECT_NEAR(hitPoint.z, 5, 1e-3f);
    EXPECT_NEAR(hitPoint.x, 0, 1e-3f);
    EXPECT_EQ(picking->Pick<DummyPlayer>(centre, *camera), dummy);
}

TEST_F(MultiPhysicsRaycastTest, NoOwnerHitLeavesTheHitPointAtZero) {
    struct Case {
        const char* name;
        int capacity;
        bool onCentre;
    };
    // One slot holds only the plain box: the shooter behind it is never looked at.
    for (Case c : {Case{"missed", 8, false}, Case{"buffer of one", 1, true}, Case{"no buffer", 0, true}}) {
        SCOPED_TRACE(c.name);
        // The capacity limits how many hits a cast can hold. With 8 the ray misses; with 0 there
        // is no room for a hit, and both must still return null and overwrite the 9s with zero.
        picking->raycastResultCapacity = c.capacity;
        Vector3 hitPoint{9, 9, 9};
        EXPECT_EQ(picking->Pick<DummyPlayer>(hitPoint, c.onCentre ? centre : aside, *camera), nullptr);
        EXPECT_EQ(hitPoint, Vector3(0, 0, 0));
    }
    // Two is the smallest buffer that works here: one slot for the plain box and one for the
    // shooter behind it.
    picking->raycastResultCapacity = 2;
    EXPECT_EQ(picking->Pick<DummyPlayer>(centre, *camera), dummy);
}

}  // namespace
