#pragma once
// Components live on nodes. Only a few kinds get engine calls (Behaviour: Start/Update);
// the rest are stepped by their owners through explicit calls.
#include <memory>
#include <vector>

#include "engine/scene/Object.h"

namespace engine {

struct Collision;  // physics layer
class Collider;    // physics layer
class Node;
class Scene;
struct CloneMap;

// A value that belongs to one live instance only: copies start from the default.
// For runtime handles (physics bodies, GL objects) held by components.
template <class T>
struct RuntimeOnly {
    T value{};
    RuntimeOnly() = default;
    RuntimeOnly(const RuntimeOnly&) {}
    RuntimeOnly& operator=(const RuntimeOnly&) { return *this; }
    T* operator->() { return &value; }
    const T* operator->() const { return &value; }
};

// A component's whole running state as one record carried as a base: its fields read like the
// component's own, and the component's default copy starts them from their defaults, so the copy
// constructor never has to list the settings that it keeps. Its field names must differ from those
// of the component's other bases (lookup would find both).
template <class T>
struct RuntimeOnlyState : T {
    RuntimeOnlyState() = default;
    RuntimeOnlyState(const RuntimeOnlyState&) : T() {}
    RuntimeOnlyState& operator=(const RuntimeOnlyState&) { return *this; }
};

class Component : public Object {
public:
    Component() = default;
    // A copy belongs to no node until it is attached; references are remapped by Instantiate.
    Component(const Component& o) : Object(o), enabled(o.enabled) {}
    ~Component() override = default;

    Node* GetNode() const { return node_; }
    Node& node() const { return *node_; }

    virtual const char* TypeName() const = 0;
    virtual std::unique_ptr<Component> Clone() const = 0;

    // Serialized settings: one list for loading, cloning and debugging.
    virtual void Fields(FieldVisitor& v) { Visit(v, "enabled", enabled); }

    // Called once the component and its whole template copy are in a scene.
    virtual void Awake() {}
    // Called when the component or its node is freed.
    virtual void OnDestroy() {}
    // Called on an awake component whose node moved to another scene (or out of every scene).
    virtual void OnSceneChanged(Scene* /*previous*/) {}
    // Physics reports, delivered after each physics step.
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionStay(const Collision&) {}
    virtual void OnTriggerEnter(Collider&) {}

    template <class T>
    T* GetComponent() const;

    bool enabled = true;

private:
    friend class Node;
    friend class SceneManager;
    friend Node* CloneTree(const Node&, CloneMap&);
    friend void AwakeTree(Node&);
    Node* node_ = nullptr;
    bool awoken_ = false;
};

// Gets per-frame (and fixed-step) calls from the scene manager while enabled and active in the
// hierarchy. Start runs once, before the first of either.
class Behaviour : public Component {
public:
    Behaviour() = default;
    // A copy is a new behaviour: it gets its own Start.
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}

private:
    friend class SceneManager;
    RuntimeOnly<bool> startCalled_;
};

}  // namespace engine

// Inside a component class body: its name and copy for templates and Instantiate.
#define ENGINE_COMPONENT(Type)                                    \
public:                                                           \
    static constexpr const char* kTypeName = #Type;               \
    const char* TypeName() const override {                       \
        return kTypeName;                                         \
    }                                                             \
    std::unique_ptr<::engine::Component> Clone() const override { \
        return std::make_unique<Type>(*this);                     \
    }
