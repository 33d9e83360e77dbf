#pragma once
// A main scene with its physics world, a scene loader that gives additive scenes a world of their
// own or the main one, and frames run the way the host runs them: loads published, scenes built,
// routines stepped.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/loop/RoutineRunner.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/resources/Resources.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/Template.h"
#include "game/host/AllTypes.h"

namespace additive_test {

struct AdditiveScenes {
    engine::ComponentRegistry registry;
    engine::Resources resources;
    engine::TemplateLoader templates{registry, &resources};
    engine::SceneManager scenes;
    engine::SceneLoader loader{scenes, resources};
    engine::RoutineRunner runner;
    engine::Scene* main = nullptr;

    explicit AdditiveScenes(const std::filesystem::path& content) : resources(content) {
        engine::Log::SetConsoleEcho(false);
        engine::Time::Reset();
        RegisterAllTypes(registry, resources, templates);
        main = scenes.CreateScene("Main");
        main->AddSystem<engine::PhysicsWorld>();
        loader.SetHooks(
            [this](engine::Scene& scene, engine::LocalPhysicsMode mode) {
                if (mode == engine::LocalPhysicsMode::None)
                    scene.ShareSystem(*main->GetSystem<engine::PhysicsWorld>());
                else
                    scene.AddSystem<engine::PhysicsWorld>();
            },
            {});
        engine::SceneLoader::SetCurrent(&loader);
        engine::Resources::SetCurrent(&resources);
    }
    ~AdditiveScenes() {
        runner.StopAllRoutines();
        engine::SceneLoader::SetCurrent(nullptr);
        engine::Resources::SetCurrent(nullptr);
        // The latest first: they may borrow the main scene's world.
        while (scenes.SceneCount() > 0) {
            scenes.UnloadScene(scenes.GetScene(scenes.SceneCount() - 1));
            scenes.EndOfFrame();
        }
        engine::Time::Reset();
        engine::Log::SetConsoleEcho(true);
    }

    void Frame() {
        engine::Time::State().frameCount += 1;
        resources.Poll();
        loader.Poll();
        runner.Step();
    }
    // Runs the routine to its end; the frames it took (-1 when it had not ended after maxFrames).
    int Run(engine::Routine routine, int maxFrames = 10) {
        engine::RoutineHandle h = runner.StartRoutine(std::move(routine));
        for (int frames = 0; frames <= maxFrames; ++frames) {
            if (!runner.IsRunning(h)) return frames;
            Frame();
        }
        return -1;
    }
};

}  // namespace additive_test
