#pragma once
// A node in the scene graph: name, parent and children, local transform, activation, components.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Matrix4x4.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"
#include "engine/scene/Component.h"

namespace engine {

class Scene;
struct CloneMap;

class Node final : public Object {
public:
    explicit Node(std::string name_ = "Node") : name(std::move(name_)) {}
    ~Node() override;
    Node(const Node&) = delete;

    std::string name;
    int layer = 0;
    // The template this node is the root of ("Enemies/Walker"), carried by its copies; null below
    // a template's root. Tools use it to name what an edit of a live node would change.
    std::shared_ptr<const std::string> sourceTemplate;

    // --- hierarchy ---
    Node* Parent() const { return parent_; }
    Scene* GetScene() const { return scene_; }
    size_t ChildCount() const { return children_.size(); }
    Node* Child(size_t i) const { return children_[i].get(); }
    // New empty child (local placement at identity).
    Node* AddChild(std::string childName);
    // Moves this node under parent (nullptr: to the scene's roots). By default keeps its world placement.
    void SetParent(Node* parent, bool worldPositionStays = true);
    // Takes a free node (no parent, no scene) as the last child, keeping its local placement.
    Node* AdoptChild(std::unique_ptr<Node> child);
    // "A/B/C" below this node; "" is this node itself.
    Node* Find(std::string_view path) const;
    // Path from ancestor (exclusive) down to this node, "" when this is the ancestor.
    std::string PathFrom(const Node* ancestor) const;
    bool IsChildOf(const Node* ancestor) const;  // true for the node itself too
    Node* Root();

    // --- activation ---
    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active) { activeSelf_ = active; }

    // --- transform (local) ---
    Vector3 LocalPosition() const { return localPosition_; }
    Quaternion LocalRotation() const { return localRotation_; }
    Vector3 LocalScale() const { return localScale_; }
    void SetLocalPosition(Vector3 p) {
        localPosition_ = p;
        MarkMoved();
    }
    void SetLocalRotation(Quaternion r) {
        localRotation_ = r;
        MarkMoved();
    }
    void SetLocalScale(Vector3 s) {
        localScale_ = s;
        MarkMoved();
    }
    void SetLocalPositionAndRotation(Vector3 p, Quaternion r) {
        localPosition_ = p;
        localRotation_ = r;
        MarkMoved();
    }

    // --- transform (world) ---
    // World values are cached and recomputed only after this node or an ancestor moved.
    Vector3 Position() const;
    Quaternion Rotation() const;
    Vector3 LossyScale() const;
    void SetPosition(Vector3 p);
    void SetRotation(Quaternion r);
    void SetPositionAndRotation(Vector3 p, Quaternion r);
    Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
    Vector3 Right() const { return Rotation() * Vector3::Right(); }
    Vector3 Up() const { return Rotation() * Vector3::Up(); }
    const Matrix4x4& LocalToWorld() const {
        if (worldDirty_) UpdateWorld();
        return world_;
    }
    Matrix4x4 WorldToLocal() const { return LocalToWorld().Inverse(); }
    Vector3 TransformPoint(Vector3 p) const { return LocalToWorld().MultiplyPoint3x4(p); }
    Vector3 TransformDirection(Vector3 d) const { return Rotation() * d; }  // ignores scale
    Vector3 TransformVector(Vector3 v) const { return LocalToWorld().MultiplyVector(v); }
    Vector3 InverseTransformPoint(Vector3 p) const { return WorldToLocal().MultiplyPoint3x4(p); }
    Vector3 InverseTransformDirection(Vector3 d) const { return Quaternion::Inverse(Rotation()) * d; }

    // --- components ---
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    // Takes ownership; wakes the component when this node is in a scene.
    Component* Attach(std::unique_ptr<Component> c);
    size_t ComponentCount() const { return components_.size(); }
    Component* ComponentAt(size_t i) const { return components_[i].get(); }

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->DestroyRequested()) return t;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->DestroyRequested()) out.push_back(t);
    }
    // This node first, then its ancestors, nearest first.
    template <class T>
    T* GetComponentInParent() const {
        for (const Node* n = this; n; n = n->parent_)
            if (T* t = n->GetComponent<T>()) return t;
        return nullptr;
    }
    // This node and its descendants, depth first in child order. Without includeInactive only nodes
    // active in the hierarchy are searched.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy()) return nullptr;
        return FindInChildren<T>(includeInactive);
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy()) return;
        CollectInChildren<T>(out, includeInactive);
    }

private:
    friend class Scene;
    friend class SceneManager;
    friend Node* CloneTree(const Node&, CloneMap&);
    friend Node* Instantiate(const Node&, Node*);
    friend void Destroy(Object*);

    template <class T>
    T* FindInChildren(bool includeInactive) const {
        if (T* t = GetComponent<T>()) return t;
        for (auto& ch : children_) {
            if (!includeInactive && !ch->activeSelf_) continue;
            if (T* t = ch->template FindInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        GetComponents<T>(out);
        for (auto& ch : children_) {
            if (!includeInactive && !ch->activeSelf_) continue;
            ch->template CollectInChildren<T>(out, includeInactive);
        }
    }
    void SetSceneRecursive(Scene* scene);
    // This node and its subtree must recompute their world values. A dirty node's subtree is dirty
    // already (a child is only cleaned after its parent), so the walk stops there.
    void MarkMoved();
    void UpdateWorld() const;
    std::unique_ptr<Node> DetachFromParent();

    Node* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Vector3 localPosition_{};
    Quaternion localRotation_{};
    Vector3 localScale_{1, 1, 1};
    bool activeSelf_ = true;
    // World cache, main thread only like every other node access.
    mutable bool worldDirty_ = true;
    mutable Matrix4x4 world_;
    mutable Quaternion worldRotation_;
};

template <class T>
T* Component::GetComponent() const {
    return node_ ? node_->GetComponent<T>() : nullptr;
}

template <class T>
bool Ref<T>::AssignFrom(Object* object) {
    if (!object) {
        Set(nullptr);
        return true;
    }
    if (auto* t = dynamic_cast<T*>(object)) {
        Set(t);
        return true;
    }
    if constexpr (!std::is_same_v<T, Node>) {
        if (auto* n = dynamic_cast<Node*>(object)) {
            if (T* t = n->GetComponent<T>()) {
                Set(t);
                return true;
            }
        }
    }
    return false;
}

}  // namespace engine
