#include <algorithm>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"

namespace engine {

// Originals and their copies, for remapping references inside the copied subtree.
struct CloneMap {
    std::vector<std::pair<const Object*, Object*>> pairs;
    Object* Find(const Object* original) const {
        for (auto& [o, c] : pairs)
            if (o == original) return c;
        return nullptr;
    }
};

Node* CloneTree(const Node& original, CloneMap& map) {
    auto* copy = new Node(original.name);
    copy->layer = original.layer;
    copy->sourceTemplate = original.sourceTemplate;
    copy->localPosition_ = original.localPosition_;
    copy->localRotation_ = original.localRotation_;
    copy->localScale_ = original.localScale_;
    copy->activeSelf_ = original.activeSelf_;
    map.pairs.emplace_back(&original, copy);
    // What Destroy already took is not copied: it is gone as far as anyone can see.
    for (auto& c : original.components_) {
        if (c->DestroyRequested()) continue;
        std::unique_ptr<Component> cc = c->Clone();
        cc->node_ = copy;
        map.pairs.emplace_back(c.get(), cc.get());
        copy->components_.push_back(std::move(cc));
    }
    for (auto& ch : original.children_) {
        if (ch->DestroyRequested()) continue;
        Node* childCopy = CloneTree(*ch, map);
        childCopy->parent_ = copy;
        copy->children_.emplace_back(childCopy);
    }
    return copy;
}

namespace {

// Walks every field; only references are touched: those pointing into the original subtree
// move to the copy, all others stay as they were.
class RemapVisitor final : public FieldVisitor {
public:
    explicit RemapVisitor(const CloneMap& map) : map_(map) {}
    bool IsReading() const override { return false; }
    void Field(const char*, bool&) override {}
    void Field(const char*, int32_t&) override {}
    void Field(const char*, int64_t&) override {}
    void Field(const char*, float&) override {}
    void Field(const char*, double&) override {}
    void Field(const char*, std::string&) override {}
    void Field(const char*, Vector2&) override {}
    void Field(const char*, Vector3&) override {}
    void Field(const char*, Quaternion&) override {}
    void Field(const char*, Color&) override {}
    void Field(const char*, Color32&) override {}
    void Field(const char*, ObjectRefField& ref) override {
        // A target that CloneTree skipped has no entry, so a reference to it is not changed.
        if (Object* target = ref.GetObject())
            if (Object* copy = map_.Find(target)) ref.AssignFrom(copy);
    }
    bool BeginRecord(const char*) override { return true; }
    void EndRecord() override {}
    bool BeginList(const char*, size_t&) override { return true; }
    void EndList() override {}

private:
    const CloneMap& map_;
};

Node* CloneAndRemap(const Node& original, CloneMap& map) {
    Node* copy = CloneTree(original, map);
    RemapVisitor remap(map);
    // Waits for the whole tree, since a component may refer to something cloned after it. The map
    // also holds nodes, which the cast filters out.
    for (auto& [o, c] : map.pairs)
        if (auto* comp = dynamic_cast<Component*>(c)) comp->Fields(remap);
    return copy;
}

}  // namespace

void AwakeTree(Node& root) {
    // The count is read again on each turn because Awake may attach more components. Attach wakes
    // those itself, and awoken_, set before the call, prevents a second Awake.
    for (size_t i = 0; i < root.ComponentCount(); ++i) {
        Component* c = root.ComponentAt(i);
        if (!c->awoken_) {
            c->awoken_ = true;
            c->Awake();
        }
    }
    for (size_t i = 0; i < root.ChildCount(); ++i) AwakeTree(*root.Child(i));
}

Node* Instantiate(const Node& original, Node* parent) {
    CloneMap map;
    Node* copy = CloneAndRemap(original, map);
    if (parent) {
        // The copy is complete before it is linked, so parent may lie inside original without
        // endless recursion.
        copy->parent_ = parent;
        parent->children_.emplace_back(copy);
        copy->SetSceneRecursive(parent->scene_);
        if (parent->scene_) AwakeTree(*copy);
    } else {
        Log::Error("Instantiate: no parent given; the copy is dropped");
        delete copy;
        return nullptr;
    }
    return copy;
}

Node* Instantiate(const Node& original, Scene* scene) {
    if (!scene) {
        Log::Error("Instantiate: no scene given; the copy is dropped");
        return nullptr;
    }
    CloneMap map;
    Node* copy = CloneAndRemap(original, map);
    scene->AdoptRoot(std::unique_ptr<Node>(copy));
    AwakeTree(*copy);
    return copy;
}

std::unique_ptr<Node> CloneDetached(const Node& original) {
    CloneMap map;
    return std::unique_ptr<Node>(CloneAndRemap(original, map));
}

Component* InstantiateComponent(const Component& component, Node* parent) {
    const Node* owner = component.GetNode();
    if (!owner) return nullptr;
    if (component.DestroyRequested()) return nullptr;
    // The copy's components are the original's minus those being destroyed, in the same order.
    size_t index = 0;
    // For components A, B, C with B being destroyed, asking for C counts only A and gives index 1,
    // which is C's place in the copy's list A, C.
    for (size_t i = 0; i < owner->ComponentCount() && owner->ComponentAt(i) != &component; ++i)
        index += !owner->ComponentAt(i)->DestroyRequested();
    Node* copy = Instantiate(*owner, parent);
    return copy && index < copy->ComponentCount() ? copy->ComponentAt(index) : nullptr;
}

}  // namespace engine
