/*
 * Implements the ownership tree of nodes and its lazily computed world transforms. A parent owns
 * its children through unique_ptr and the scene owns the roots, so every move first takes the
 * owning pointer out and then hands it to the new owner. Transform and parent changes only mark
 * the subtree dirty; the next read of a world matrix or rotation recomputes it, ancestors first.
 * Components register when their node enters a scene and are woken after that.
 */
#include "engine/scene/Node.h"

#include <algorithm>

#include "engine/scene/Scene.h"

namespace engine {

Node::~Node() {
    // Children go first so that a component's OnDestroy still sees its parents.
    children_.clear();
    components_.clear();
}

Node* Node::AddChild(std::string childName) {
    auto child = std::make_unique<Node>(std::move(childName));
    Node* raw = child.get();
    raw->parent_ = this;
    children_.push_back(std::move(child));
    // A fresh child has no components, so unlike AdoptChild nothing has to be woken here.
    raw->SetSceneRecursive(scene_);
    return raw;
}

Node* Node::AdoptChild(std::unique_ptr<Node> child) {
    Node* raw = child.get();
    raw->parent_ = this;
    // A clean child under a dirty parent would break the rule that lets MarkMoved stop early, so
    // the child is marked before it is linked.
    raw->MarkMoved();
    children_.push_back(std::move(child));
    raw->SetSceneRecursive(scene_);
    if (scene_) AwakeTree(*raw);
    return raw;
}

// Hands the owning pointer to the caller, who must keep it or the node is freed. A child keeps its
// scene_ value; a node with neither parent nor scene gives nullptr.
std::unique_ptr<Node> Node::DetachFromParent() {
    if (parent_) {
        auto& sib = parent_->children_;
        auto it = std::find_if(sib.begin(), sib.end(), [this](auto& p) { return p.get() == this; });
        std::unique_ptr<Node> self = std::move(*it);
        sib.erase(it);
        parent_ = nullptr;
        MarkMoved();
        return self;
    }
    if (scene_) return scene_->ReleaseRoot(this);
    return nullptr;
}

void Node::SetParent(Node* parent, bool worldPositionStays) {
    if (parent == parent_ && (parent || scene_)) return;
    if (parent && parent->IsChildOf(this)) return;  // would make a cycle
    // World placement is read while the old parent is still linked; afterwards it could not be
    // recovered.
    Vector3 p = Position();
    Quaternion r = Rotation();
    Vector3 s = LossyScale();
    Scene* targetScene = parent ? parent->scene_ : scene_;
    std::unique_ptr<Node> self = DetachFromParent();
    if (!self) return;  // a node that nobody owns cannot be moved
    if (parent) {
        parent_ = parent;
        parent->children_.push_back(std::move(self));
        SetSceneRecursive(parent->scene_);
    } else if (targetScene) {
        targetScene->AdoptRoot(std::move(self));
    }
    if (worldPositionStays) {
        SetPositionAndRotation(p, r);
        // World scale is divided by the parent's per axis: a world scale of 6 under a parent scale
        // of 2 becomes 3 locally. A zero parent axis cannot be divided by, so the world value is
        // stored as it is.
        Vector3 ps = parent ? parent->LossyScale() : Vector3::One();
        localScale_ = {ps.x != 0 ? s.x / ps.x : s.x, ps.y != 0 ? s.y / ps.y : s.y,
                       ps.z != 0 ? s.z / ps.z : s.z};
    }
    MarkMoved();
}

void Node::SetSceneRecursive(Scene* scene) {
    Scene* previous = scene_;
    bool entering = scene && scene != scene_;
    scene_ = scene;
    // scene_ is already the new scene and this node's components are registered before any
    // OnSceneChanged runs on them. Components not yet awake get no such call.
    if (entering)
        for (auto& c : components_) scene->Register(c.get());
    if (scene != previous)
        for (auto& c : components_)
            if (c->awoken_) c->OnSceneChanged(previous);
    for (auto& ch : children_) ch->SetSceneRecursive(scene);
}

Node* Node::Find(std::string_view path) const {
    const Node* n = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty parts are skipped, so "A//B" and "/A/B" both find what "A/B" finds. Among children
        // of the same name the first one wins, with no return to try the others.
        if (part.empty()) continue;
        const Node* next = nullptr;
        for (auto& ch : n->children_)
            if (ch->name == part) {
                next = ch.get();
                break;
            }
        if (!next) return nullptr;
        n = next;
    }
    return const_cast<Node*>(n);
}

std::string Node::PathFrom(const Node* ancestor) const {
    std::string path;
    // Builds from the leaf upwards: "C", then "B/C", then "A/B/C". If ancestor is not above this
    // node, the path runs from the root's name.
    for (const Node* n = this; n && n != ancestor; n = n->parent_)
        path = path.empty() ? n->name : n->name + "/" + path;
    return path;
}

bool Node::IsChildOf(const Node* ancestor) const {
    for (const Node* n = this; n; n = n->parent_)
        if (n == ancestor) return true;
    return false;
}

Node* Node::Root() {
    Node* n = this;
    while (n->parent_) n = n->parent_;
    return n;
}

bool Node::ActiveInHierarchy() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->activeSelf_) return false;
    return true;
}

void Node::MarkMoved() {
    if (worldDirty_) return;
    worldDirty_ = true;
    for (auto& ch : children_) ch->MarkMoved();
}

void Node::UpdateWorld() const {
    // LocalToWorld and Rotation on the parent refresh it first, so this node is never marked clean
    // beneath a dirty parent. Rotation is composed from quaternions, which keeps scale out of it.
    Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    world_ = parent_ ? parent_->LocalToWorld() * local : local;
    worldRotation_ = parent_ ? parent_->Rotation() * localRotation_ : localRotation_;
    worldDirty_ = false;
}

Vector3 Node::Position() const {
    return parent_ ? parent_->LocalToWorld().MultiplyPoint3x4(localPosition_) : localPosition_;
}

Quaternion Node::Rotation() const {
    if (worldDirty_) UpdateWorld();
    return worldRotation_;
}

Vector3 Node::LossyScale() const {
    Vector3 s = localScale_;
    // Multiplies the scales per axis and ignores rotations between them: (1, 2, 1) under (2, 2, 2)
    // gives (2, 4, 2).
    for (const Node* n = parent_; n; n = n->parent_) s = Vector3::Scale(s, n->localScale_);
    return s;
}

void Node::SetPosition(Vector3 p) {
    localPosition_ = parent_ ? parent_->WorldToLocal().MultiplyPoint3x4(p) : p;
    MarkMoved();
}

void Node::SetRotation(Quaternion r) {
    // With a parent turned 90 degrees and a target of 120 about the same axis, the local turn is
    // 30. Normalizing keeps rounding errors from building up.
    localRotation_ = parent_ ? (Quaternion::Inverse(parent_->Rotation()) * r).Normalized() : r;
    MarkMoved();
}

void Node::SetPositionAndRotation(Vector3 p, Quaternion r) {
    SetPosition(p);
    SetRotation(r);
}

Component* Node::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->node_ = this;
    components_.push_back(std::move(c));
    // Outside a scene the component stays asleep until AwakeTree reaches it. node_ is set before
    // Awake so that Awake can look up its siblings.
    if (scene_) {
        scene_->Register(raw);
        if (!raw->awoken_) {
            raw->awoken_ = true;
            raw->Awake();
        }
    }
    return raw;
}

}  // namespace engine
