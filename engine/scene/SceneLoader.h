#pragma once
// Loads a content scene next to the ones already running, asynchronously, by name:
//
//   auto op = SceneLoader::Current()->LoadSceneAsync("Lighting28", LocalPhysicsMode::None);
//   co_await op;                          // done in the next frame's Poll (or later)
//   Scene* scene = op->GetScene();        // null when the template is missing or broken
//
// A scene's template is "<folder>/<name>" (folder "Scenes" by default); its root node becomes the
// new scene's one root, and the scene is named after the template. The host that owns the loader
// adds the scene's systems through a hook (a physics world of its own, or the main scene's shared;
// audio) and hands contexts to its components through a second hook, before anything in it starts.
// Poll, called once per frame right after Resources::Poll, builds the scenes whose templates came in.
//
// One loader may be made the current one, like Resources: loading routines far from any owner
// reach it through Current().
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "engine/scene/Scene.h"

namespace engine {

class Resources;
class Template;
template <class T>
class AsyncResult;

enum class LocalPhysicsMode {
    None,       // the scene shares the main scene's physics world
    Physics3D,  // the scene gets a physics world of its own, stepped only by whoever owns the scene
};

class SceneLoadOperation final : public AsyncOperation {
public:
    SceneLoadOperation(std::string name, LocalPhysicsMode mode) : name_(std::move(name)), mode_(mode) {}
    const std::string& SceneName() const { return name_; }
    LocalPhysicsMode PhysicsMode() const { return mode_; }
    // The loaded scene once done; null when it could not be loaded.
    Scene* GetScene() const { return scene_; }

private:
    friend class SceneLoader;
    std::string name_;
    LocalPhysicsMode mode_;
    Scene* scene_ = nullptr;
};

class SceneLoader {
public:
    // Before instantiation: give the new scene its systems.
    using SystemsHook = std::function<void(Scene& scene, LocalPhysicsMode mode)>;
    // After instantiation (components awake, none started): hand contexts to the components.
    using ReadyHook = std::function<void(Scene& scene, Node& root)>;

    SceneLoader(SceneManager& scenes, Resources& resources, std::string folder = "Scenes");
    ~SceneLoader();
    SceneLoader(const SceneLoader&) = delete;
    SceneLoader& operator=(const SceneLoader&) = delete;

    void SetHooks(SystemsHook systems, ReadyHook ready) {
        systems_ = std::move(systems);
        ready_ = std::move(ready);
    }

    // A missing template is logged as an error naming its path; the operation then ends with no scene.
    std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string name, LocalPhysicsMode mode);
    // Builds the scenes of every template that has arrived, in request order.
    void Poll();
    size_t PendingCount() const { return pending_.size(); }

    SceneManager& Scenes() const { return scenes_; }
    Resources& GetResources() const { return resources_; }

    static SceneLoader* Current() { return current_; }
    static void SetCurrent(SceneLoader* loader) { current_ = loader; }

private:
    struct Pending {
        std::shared_ptr<SceneLoadOperation> op;
        std::shared_ptr<AsyncResult<std::shared_ptr<Template>>> load;
    };
    Scene* Build(const SceneLoadOperation& op, const Template& t);

    SceneManager& scenes_;
    Resources& resources_;
    std::string folder_;
    SystemsHook systems_;
    ReadyHook ready_;
    std::vector<Pending> pending_;

    static inline SceneLoader* current_ = nullptr;
};

// The first component of type T on the scene's root nodes, in order (roots only, not their children).
template <class T>
T* FindOnRoots(const Scene& scene) {
    for (size_t i = 0; i < scene.RootCount(); ++i)
        if (T* t = scene.Root(i)->GetComponent<T>()) return t;
    return nullptr;
}

}  // namespace engine
