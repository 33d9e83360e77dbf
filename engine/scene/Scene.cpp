#include "engine/scene/Scene.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/Log.h"

namespace engine {

// ---------------- Scene ----------------

Scene::Scene(SceneManager* manager, std::string name) : manager_(manager), name_(std::move(name)) {}

Scene::~Scene() {
    // Nodes first: their components may still reach scene systems (a physics world) while they go.
    roots_.clear();
    // Members are destroyed in reverse order of declaration, which would take systems_ before
    // roots_; the explicit clears turn that round. Systems in shared_ belong to another scene and
    // are not freed here.
    systems_.clear();
}

Node* Scene::CreateNode(std::string name, Node* parent) {
    if (parent) return parent->AddChild(std::move(name));
    auto node = std::make_unique<Node>(std::move(name));
    Node* raw = node.get();
    AdoptRoot(std::move(node));
    return raw;
}

// Splits at the first slash: "Room/Table/Cup" looks for a root named "Room" and asks it for
// "Table/Cup". Without a slash the whole path is the root's name and the rest is empty. Only the
// first root with a matching name is searched, even if a later one shares the name.
Node* Scene::Find(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (auto& r : roots_)
        if (r->name == head) return r->Find(rest);
    return nullptr;
}

// The node is in roots_ before SetSceneRecursive runs, so code reached from there already finds it
// among the scene's roots.
void Scene::AdoptRoot(std::unique_ptr<Node> node) {
    Node* raw = node.get();
    raw->parent_ = nullptr;
    raw->MarkMoved();
    roots_.push_back(std::move(node));
    raw->SetSceneRecursive(this);
}

// Hands ownership to the caller, or returns null when the node is not a root here. The pointer is
// moved out before the erase, which would otherwise free the node.
std::unique_ptr<Node> Scene::ReleaseRoot(Node* node) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [node](auto& p) { return p.get() == node; });
    if (it == roots_.end()) return nullptr;
    std::unique_ptr<Node> self = std::move(*it);
    roots_.erase(it);
    return self;
}

// Components that are not Behaviours are ignored. The list holds weak references, so it never
// keeps a component alive.
void Scene::Register(Component* c) {
    auto* b = dynamic_cast<Behaviour*>(c);
    if (!b) return;
    // A node moved to another scene and back must not be called twice a frame.
    for (const auto& r : behaviours_)
        if (r.Get() == b) return;
    behaviours_.emplace_back(b);
}

// ---------------- SceneManager ----------------

SceneManager::SceneManager() {
    // Destroying in a running level must not grow the queue: room for a level's worst frame.
    pending_.reserve(kDestroyRoom);
    freeing_.reserve(kDestroyRoom);
}

SceneManager::~SceneManager() {
    // Unload in reverse creation order.
    while (!scenes_.empty()) scenes_.pop_back();
}

Scene* SceneManager::CreateScene(std::string name) {
    scenes_.push_back(std::make_unique<Scene>(this, std::move(name)));
    return scenes_.back().get();
}

// The roots go inactive now, so later Behaviour walks skip them, but the scene stays in scenes_
// and can still be found until EndOfFrame.
void SceneManager::UnloadScene(Scene* scene) {
    if (!scene || std::find(unloading_.begin(), unloading_.end(), scene) != unloading_.end()) return;
    for (size_t i = 0; i < scene->RootCount(); ++i) scene->Root(i)->SetActive(false);
    unloading_.push_back(scene);
}

Scene* SceneManager::FindScene(std::string_view name) const {
    for (auto& s : scenes_)
        if (s->Name() == name) return s.get();
    return nullptr;
}

// Update and FixedUpdate both come through here, so whichever runs first gives a Behaviour its
// Start. One that registers with the scene being walked is not in the copy and waits for the next
// pass.
template <class Call>
void SceneManager::ForEachBehaviour(Call call) {
    for (auto& scene : scenes_) {
        // Copy first: a Behaviour may create others (or destroy itself) while updating.
        updating_.assign(scene->behaviours_.begin(), scene->behaviours_.end());
        for (auto& ref : updating_) {
            Behaviour* b = ref.Get();
            // Checked just before each call, because an earlier Behaviour in the same pass may
            // have destroyed, disabled or moved this one. The scene comparison matters after a
            // move: the old scene's list still holds the reference, and without the test both
            // scenes would call it.
            if (!b || b->DestroyRequested() || !b->enabled || !b->node_ || b->node_->scene_ != scene.get() ||
                !b->node_->ActiveInHierarchy())
                continue;
            // Reached only when enabled and active, so Start waits for the first pass in which
            // both hold.
            if (!b->startCalled_.value) {
                b->startCalled_.value = true;
                b->Start();
                if (!ref.Get() || b->DestroyRequested()) continue;
            }
            call(*b);
        }
    }
}

void SceneManager::Update() {
    ForEachBehaviour([](Behaviour& b) { b.Update(); });
}

void SceneManager::FixedUpdate() {
    ForEachBehaviour([](Behaviour& b) { b.FixedUpdate(); });
}

void SceneManager::Queue(Object* object) {
    pending_.push_back({object, object->Watch()});
}

// Children come before their parent's components, and nothing is freed during the walk, so
// OnDestroy can still reach the rest of the subtree.
static void CallOnDestroy(Node& node) {
    for (size_t i = 0; i < node.ChildCount(); ++i) CallOnDestroy(*node.Child(i));
    for (size_t i = 0; i < node.ComponentCount(); ++i) node.ComponentAt(i)->OnDestroy();
}

// A node hears OnDestroy while still attached, then is detached and freed with its subtree. A
// component is erased from its node's list, which owns it; the list is searched only after
// OnDestroy, which may have changed it.
void SceneManager::Free(Object* object) {
    if (auto* node = dynamic_cast<Node*>(object)) {
        CallOnDestroy(*node);
        std::unique_ptr<Node> owned = node->DetachFromParent();
        owned.reset();
        return;
    }
    if (auto* c = dynamic_cast<Component*>(object)) {
        Node* n = c->node_;
        c->OnDestroy();
        if (!n) return;
        auto& list = n->components_;
        auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
        if (it != list.end()) list.erase(it);
    }
}

void SceneManager::EndOfFrame() {
    // Objects freed this frame may queue others in OnDestroy; keep going until none are left.
    while (!pending_.empty()) {
        // The two buffers trade places, so both keep their room from frame to frame.
        freeing_.swap(pending_);
        // Freeing a parent frees its queued children too; their watches tell.
        for (const Pending& p : freeing_)
            if (p.watch.Alive()) Free(p.object);
        freeing_.clear();
    }
    for (auto& scene : scenes_) {
        auto& list = scene->behaviours_;
        list.erase(std::remove_if(list.begin(), list.end(), [](const Ref<Behaviour>& r) { return !r.Get(); }),
                   list.end());
    }
    for (Scene* s : unloading_) {
        auto it = std::find_if(scenes_.begin(), scenes_.end(), [s](auto& p) { return p.get() == s; });
        if (it != scenes_.end()) {
            if (active_ == s) active_ = nullptr;
            for (size_t i = 0; i < s->RootCount(); ++i) CallOnDestroy(*s->Root(i));
            scenes_.erase(it);
        }
    }
    unloading_.clear();
}

// ---------------- Destroy ----------------

void Destroy(Object* object) {
    if (!object || object->destroyRequested_) return;
    object->destroyRequested_ = true;
    SceneManager* manager = nullptr;
    if (auto* node = dynamic_cast<Node*>(object)) {
        node->SetActive(false);
        // Everything in a destroyed subtree is as good as gone: routines it owns stop from now on.
        auto markEnding = [](auto& self, Node& n) -> void {
            n.lifetime_.MarkEnding();
            for (auto& c : n.components_) static_cast<Object&>(*c).lifetime_.MarkEnding();
            for (auto& ch : n.children_) self(self, *ch);
        };
        markEnding(markEnding, *node);
        if (node->GetScene()) manager = node->GetScene()->Manager();
        if (!manager) {
            // Outside a scene: free at once.
            // A root outside any scene belongs to whoever made it (a template); only children go here.
            if (node->Parent()) std::unique_ptr<Node> owned = node->DetachFromParent();
            return;
        }
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        c->enabled = false;
        if (c->GetNode() && c->GetNode()->GetScene()) manager = c->GetNode()->GetScene()->Manager();
        if (!manager) {
            object->destroyRequested_ = false;  // stays until its node goes
            Log::Warning("Destroy: a component outside any scene is freed with its node");
            return;
        }
        c->lifetime_.MarkEnding();
    }
    // An Object that is neither a Node nor a Component has no manager here and is only marked.
    if (manager) manager->Queue(object);
}

}  // namespace engine
