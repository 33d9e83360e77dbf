#pragma once
// Scenes own root nodes and per-scene systems (for example a physics world).
// The scene manager owns scenes, calls Behaviours, and frees destroyed objects at the end of a frame.
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Node.h"

namespace engine {

class SceneManager;

// Per-scene facility looked up by type (physics world, render settings, ...).
class SceneSystem {
public:
    virtual ~SceneSystem() = default;
};

class Scene {
public:
    Scene(SceneManager* manager, std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& Name() const { return name_; }
    SceneManager* Manager() const { return manager_; }

    Node* CreateNode(std::string name, Node* parent = nullptr);
    size_t RootCount() const { return roots_.size(); }
    Node* Root(size_t i) const { return roots_[i].get(); }
    // Finds "Root/Child/..." from the scene's roots.
    Node* Find(std::string_view path) const;

    // The scene's own system of type T, else one it shares with another scene.
    template <class T>
    T* GetSystem() const {
        for (auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        for (SceneSystem* s : shared_)
            if (auto* t = dynamic_cast<T*>(s)) return t;
        return nullptr;
    }
    template <class T, class... Args>
    T* AddSystem(Args&&... args) {
        auto s = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = s.get();
        systems_.push_back(std::move(s));
        return raw;
    }
    // Uses another scene's system (an additive scene in the main scene's physics world). Not owned:
    // the owning scene must outlive this one (scenes go in reverse order of their making).
    void ShareSystem(SceneSystem& system) { shared_.push_back(&system); }

private:
    friend class Node;
    friend class SceneManager;
    friend Node* Instantiate(const Node&, Scene*);
    void AdoptRoot(std::unique_ptr<Node> node);
    std::unique_ptr<Node> ReleaseRoot(Node* node);
    void Register(Component* c);

    SceneManager* manager_;
    std::string name_;
    std::vector<std::unique_ptr<Node>> roots_;
    std::vector<Ref<Behaviour>> behaviours_;  // in registration order
    std::vector<std::unique_ptr<SceneSystem>> systems_;
    std::vector<SceneSystem*> shared_;
};

class SceneManager {
public:
    SceneManager();
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    Scene* CreateScene(std::string name);
    // Frees the scene and everything in it at the end of the frame.
    void UnloadScene(Scene* scene);
    size_t SceneCount() const { return scenes_.size(); }
    Scene* GetScene(size_t i) const { return scenes_[i].get(); }
    Scene* FindScene(std::string_view name) const;

    // The scene whose light and environment the renderer prefers; null (the default) leaves the
    // choice to scene order. Cleared when that scene is unloaded.
    void SetActiveScene(Scene* scene) { active_ = scene; }
    Scene* GetActiveScene() const { return active_; }

    // Start (once) then Update on every enabled Behaviour active in its hierarchy, scene by scene.
    void Update();
    // Start (once) then FixedUpdate, the same way; called once per fixed step.
    void FixedUpdate();
    // Frees what Destroy() queued this frame.
    void EndOfFrame();

private:
    friend void Destroy(Object* object);
    friend class Scene;
    void Queue(Object* object);
    template <class Call>
    void ForEachBehaviour(Call call);
    void Free(Object* object);

    std::vector<std::unique_ptr<Scene>> scenes_;
    std::vector<Scene*> unloading_;
    Scene* active_ = nullptr;
    struct Pending {
        Object* object;
        LifetimeWatch watch;  // taken when queued: the object may be freed with its parent first
    };
    static constexpr size_t kDestroyRoom = 1024;
    std::vector<Pending> pending_;
    std::vector<Pending> freeing_;          // the batch being freed; pending_ takes what that queues
    std::vector<Ref<Behaviour>> updating_;  // reused each frame
};

// Deactivates a node (or disables a component) now and frees it at the end of the frame.
// Outside any scene the object is freed at once. Null and repeated calls are ignored.
void Destroy(Object* object);

// Copies a node and its subtree (and every component) under parent, keeping the original's local
// placement. References inside the copied subtree are remapped to the copies.
Node* Instantiate(const Node& original, Node* parent);
// The same, as a new root of a scene.
Node* Instantiate(const Node& original, Scene* scene);
// Copies the component's node subtree and returns the matching component of the copy.
Component* InstantiateComponent(const Component& component, Node* parent);
template <class T>
T* Instantiate(const T& component, Node* parent) {
    return static_cast<T*>(InstantiateComponent(component, parent));
}

// A copy that belongs to no scene (no Awake): for building templates out of other templates.
std::unique_ptr<Node> CloneDetached(const Node& original);

// Calls Awake once on every component of the subtree that has not had it (tree order).
void AwakeTree(Node& root);

}  // namespace engine
