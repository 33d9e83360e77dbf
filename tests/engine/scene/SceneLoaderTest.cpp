// Scenes loaded next to the others: built from their template one frame later, given their systems
// and contexts before anything starts, and the active scene forgotten when it goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../support/TempDir.h"
#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/Template.h"

using namespace engine;

namespace {

struct Marker : Component {
    ENGINE_COMPONENT(Marker)
    std::string label;
    // Not visited in Fields, so a template can't set it and a true value must come from the hook.
    bool contextGiven = false;  // set by the ready hook
    void Fields(FieldVisitor& v) override {
        Component::Fields(v);
        Visit(v, "label", label);
    }
};

// A system a scene owns or borrows.
struct World final : SceneSystem {
    // Tells worlds apart: the main scene's is 1, and one made by the hook takes the scene count at
    // that moment.
    int id = 0;
    explicit World(int i) : id(i) {}
};

class SceneLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetConsoleEcho(false);
        registry.Register<Marker>();
        // The name inside the file differs from the file name on purpose, so finding the scene as
        // "Extra" shows that the name comes from the requested path. Root and child both carry a
        // Marker, with different labels.
        Write("Scenes/Extra.json",
              R"({"name": "Whatever", "components": [{"type": "Marker", "label": "extra"}],
                  "children": [{"name": "Child", "components": [{"type": "Marker", "label": "child"}]}]})");
        resources = std::make_unique<Resources>(dir.Path());
        templates = std::make_unique<TemplateLoader>(registry, resources.get());
        templates->RegisterWith(*resources);
        main = scenes.CreateScene("Main");
        main->AddSystem<World>(1);
        loader = std::make_unique<SceneLoader>(scenes, *resources);
        // The first hook supplies systems by physics mode: None borrows the main scene's world,
        // and other modes give the scene a world of its own. The second receives the built root
        // and marks its components.
        loader->SetHooks(
            [this](Scene& scene, LocalPhysicsMode mode) {
                if (mode == LocalPhysicsMode::None)
                    scene.ShareSystem(*main->GetSystem<World>());
                else
                    scene.AddSystem<World>(static_cast<int>(scenes.SceneCount()));
            },
            [this](Scene&, Node& root) {
                std::vector<Marker*> markers;
                // Passing true includes markers on inactive nodes, so these get their context too.
                root.GetComponentsInChildren(markers, true);
                for (Marker* m : markers) m->contextGiven = true;
                readyCalls++;
            });
    }
    void TearDown() override { Log::SetConsoleEcho(true); }

    void Write(const std::string& path, const std::string& text) {
        std::filesystem::path file = dir.Path() / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    // The start of a frame as the host runs it.
    void Frame() {
        // Resources go first so that a template finishing there can be turned into a scene by the
        // loader in the same frame. The tests rely on this by expecting one Frame call to complete
        // a load.
        resources->Poll();
        loader->Poll();
    }

    // Members are destroyed in reverse order, so the loader goes before the scenes and resources
    // it refers to, and the directory goes last.
    TempDir dir{"brawnfire-sceneloader"};
    ComponentRegistry registry;
    std::unique_ptr<Resources> resources;
    std::unique_ptr<TemplateLoader> templates;
    SceneManager scenes;
    Scene* main = nullptr;
    std::unique_ptr<SceneLoader> loader;
    int readyCalls = 0;
};

TEST_F(SceneLoaderTest, BuildsTheSceneNamedAfterItsTemplateInTheNextFrame) {
    auto op = loader->LoadSceneAsync("Extra", LocalPhysicsMode::Physics3D);
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(scenes.FindScene("Extra"), nullptr);
    Frame();
    ASSERT_TRUE(op->IsDone());
    Scene* scene = scenes.FindScene("Extra");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(op->GetScene(), scene);
    // Main and the new one.
    EXPECT_EQ(scenes.SceneCount(), 2u);
    ASSERT_EQ(scene->RootCount(), 1u);
    // Roots only: the child's marker is not the scene's.
    Marker* found = FindOnRoots<Marker>(*scene);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->label, "extra");
    EXPECT_TRUE(found->contextGiven);
    EXPECT_EQ(readyCalls, 1);
    EXPECT_EQ(loader->PendingCount(), 0u);
}

TEST_F(SceneLoaderTest, AWorldOfItsOwnOrTheMainScenes) {
    struct Case {
        LocalPhysicsMode mode;
        bool shared;
    };
    // The modes share one template and scene name, so each round unloads its scene and ends the
    // frame before the next begins.
    for (Case c : {Case{LocalPhysicsMode::None, true}, Case{LocalPhysicsMode::Physics3D, false}}) {
        SCOPED_TRACE(c.shared ? "shared" : "local");
        auto op = loader->LoadSceneAsync("Extra", c.mode);
        Frame();
        ASSERT_NE(op->GetScene(), nullptr);
        World* world = op->GetScene()->GetSystem<World>();
        ASSERT_NE(world, nullptr);
        // Compares addresses: a borrowed world is the same object, not an equal copy.
        EXPECT_EQ(world == main->GetSystem<World>(), c.shared);
        scenes.UnloadScene(op->GetScene());
        scenes.EndOfFrame();
    }
    // The borrowed world stays with its owner.
    ASSERT_NE(main->GetSystem<World>(), nullptr);
    EXPECT_EQ(main->GetSystem<World>()->id, 1);
}

TEST_F(SceneLoaderTest, AMissingTemplateEndsWithNoSceneAndSaysWhich) {
    // Must exist before the load so that it sees the error logged during Frame.
    LogCapture log;
    auto op = loader->LoadSceneAsync("Nowhere", LocalPhysicsMode::None);
    Frame();
    // A failed load still completes. Callers have to look at GetScene for null, as IsDone doesn't
    // tell success from failure.
    ASSERT_TRUE(op->IsDone());
    EXPECT_EQ(op->GetScene(), nullptr);
    EXPECT_EQ(scenes.SceneCount(), 1u);
    EXPECT_EQ(readyCalls, 0);
    EXPECT_TRUE(log.Contains(LogType::Error, "Nowhere"));
}

TEST_F(SceneLoaderTest, ABrokenTemplateEndsWithNoScene) {
    // Readable JSON that fails later, when the component type is looked up in the registry, so no
    // half-built scene may be left behind.
    Write("Scenes/Broken.json", R"({"name": "Broken", "components": [{"type": "NoSuchType"}]})");
    LogCapture log;
    auto op = loader->LoadSceneAsync("Broken", LocalPhysicsMode::None);
    Frame();
    ASSERT_TRUE(op->IsDone());
    EXPECT_EQ(op->GetScene(), nullptr);
    EXPECT_EQ(scenes.FindScene("Broken"), nullptr);
    EXPECT_GT(log.Count(LogType::Error), 0);
}

TEST_F(SceneLoaderTest, TheActiveSceneIsForgottenWhenUnloaded) {
    auto op = loader->LoadSceneAsync("Extra", LocalPhysicsMode::None);
    Frame();
    scenes.SetActiveScene(op->GetScene());
    // Read before the free; once EndOfFrame has run, the raw scene pointer must not be used.
    EXPECT_EQ(scenes.GetActiveScene(), op->GetScene());
    scenes.UnloadScene(op->GetScene());
    EXPECT_EQ(scenes.GetActiveScene(), op->GetScene());  // still there until the end of the frame
    scenes.EndOfFrame();
    EXPECT_EQ(scenes.GetActiveScene(), nullptr);
    EXPECT_EQ(scenes.FindScene("Extra"), nullptr);
}

TEST_F(SceneLoaderTest, TheCurrentLoaderIsForgottenWithIt) {
    SceneLoader::SetCurrent(loader.get());
    EXPECT_EQ(SceneLoader::Current(), loader.get());
    // Destroying the loader clears the current pointer, so Current gives null afterwards and not a
    // dangling address.
    loader.reset();
    EXPECT_EQ(SceneLoader::Current(), nullptr);
}

}  // namespace
