#include <gtest/gtest.h>

#include "engine/scene/Scene.h"
#include "tests/support/MathExpect.h"

using namespace engine;

namespace {

struct Marker : Component {
    ENGINE_COMPONENT(Marker)
    int value = 0;
    Ref<Node> target;
    Ref<Marker> peer;
    // Points at a counter in the test body, or stays null when a test doesn't count. The fixture's
    // manager outlives that body, so a marker with this set has to be freed by EndOfFrame before
    // the test returns.
    int* destroyed = nullptr;
    void Fields(FieldVisitor& v) override {
        Component::Fields(v);
        Visit(v, "value", value);
        Visit(v, "target", target);
        Visit(v, "peer", peer);
    }
    void OnDestroy() override {
        if (destroyed) ++*destroyed;
    }
};

struct Counter : Behaviour {
    ENGINE_COMPONENT(Counter)
    int starts = 0, updates = 0;
    void Start() override { ++starts; }
    void Update() override { ++updates; }
};

class SceneTest : public ::testing::Test {
protected:
    SceneManager manager;
    // Declared after manager because its initializer calls CreateScene on it.
    Scene* scene = manager.CreateScene("Main");
};

TEST_F(SceneTest, WorldTransformsComposeParentFirst) {
    Node* parent = scene->CreateNode("Parent");
    parent->SetLocalPosition({1, 0, 0});
    parent->SetLocalRotation(Quaternion::AngleAxis(90, Vector3::Up()));
    parent->SetLocalScale({2, 2, 2});
    Node* child = parent->AddChild("Child");
    child->SetLocalPosition({0, 0, 1});
    // Child's local +Z is the parent's +Z, which points along world +X, scaled by 2.
    EXPECT_NEAR_V(child->Position(), {3, 0, 0}, 1e-4f);
    EXPECT_NEAR_V(child->Forward(), Vector3::Right(), 1e-4f);
    EXPECT_NEAR_V(child->LossyScale(), {2, 2, 2}, 1e-4f);
    child->SetPosition({1, 0, -4});
    EXPECT_NEAR_V(child->LocalPosition(), {2, 0, 0}, 1e-4f);
    EXPECT_NEAR_V(child->Position(), {1, 0, -4}, 1e-4f);
    // Reparenting to the root keeps the world placement.
    child->SetParent(nullptr);
    EXPECT_NEAR_V(child->Position(), {1, 0, -4}, 1e-4f);
    EXPECT_NEAR_V(child->Forward(), Vector3::Right(), 1e-4f);
    EXPECT_EQ(child->Parent(), nullptr);
    EXPECT_EQ(scene->Find("Child"), child);
}

TEST_F(SceneTest, ActivationAndLookup) {
    Node* root = scene->CreateNode("Root");
    Node* a = root->AddChild("A");
    Node* b = a->AddChild("B");
    auto* onRoot = root->AddComponent<Marker>();
    auto* onB = b->AddComponent<Marker>();
    // The upward search begins at the node itself: B finds its own marker, while A has none and
    // goes on to Root.
    EXPECT_EQ(b->GetComponentInParent<Marker>(), onB);
    EXPECT_EQ(a->GetComponentInParent<Marker>(), onRoot);
    EXPECT_EQ(root->Find("A/B"), b);
    EXPECT_EQ(b->PathFrom(root), "A/B");
    // Clears A's own flag alone. B keeps its flag and is inactive through its ancestor, which is
    // why the two queries on B differ.
    a->SetActive(false);
    EXPECT_FALSE(b->ActiveInHierarchy());
    EXPECT_TRUE(b->ActiveSelf());
    std::vector<Marker*> active, all;
    // Without the second argument the search skips inactive nodes, so B's marker is missing from
    // the first list and present in the second.
    root->GetComponentsInChildren(active);
    root->GetComponentsInChildren(all, true);
    EXPECT_EQ(active.size(), 1u);
    EXPECT_EQ(all.size(), 2u);
    EXPECT_EQ(a->GetComponentInChildren<Marker>(), nullptr);
    EXPECT_EQ(a->GetComponentInChildren<Marker>(true), onB);
}

TEST_F(SceneTest, InstantiateRemapsInternalReferencesOnly) {
    Node* outside = scene->CreateNode("Outside");
    Node* proto = scene->CreateNode("Proto");
    Node* arm = proto->AddChild("Arm");
    arm->SetLocalPosition({0, 1, 0});
    auto* m = proto->AddComponent<Marker>();
    auto* armMarker = arm->AddComponent<Marker>();
    m->value = 7;
    m->target = arm;
    m->peer = armMarker;
    armMarker->target = outside;

    Node* holder = scene->CreateNode("Holder");
    holder->SetLocalPosition({10, 0, 0});
    Marker* copy = Instantiate(*m, holder);
    ASSERT_NE(copy, nullptr);
    Node* copyNode = copy->GetNode();
    EXPECT_NE(copyNode, proto);
    EXPECT_EQ(copy->value, 7);
    EXPECT_EQ(copy->target.Get(), copyNode->Find("Arm"));
    EXPECT_EQ(copy->peer.Get(), copyNode->Find("Arm")->GetComponent<Marker>());
    EXPECT_EQ(copyNode->Find("Arm")->GetComponent<Marker>()->target.Get(), outside);
    // Local placement kept under the new parent.
    EXPECT_NEAR_V(copyNode->Find("Arm")->Position(), {10, 1, 0}, 1e-4f);
    EXPECT_EQ(m->target.Get(), arm);  // the original is untouched
}

TEST_F(SceneTest, DestroyDeactivatesNowAndFreesAtEndOfFrame) {
    Node* node = scene->CreateNode("Doomed");
    Node* child = node->AddChild("Child");
    int destroyed = 0;
    auto* m = child->AddComponent<Marker>();
    m->destroyed = &destroyed;
    Ref<Node> weakNode = node;
    Ref<Marker> weakMarker = m;
    Destroy(node);
    Destroy(node);  // twice is harmless
    // Reading through the raw pointer is valid here because the node isn't freed before
    // EndOfFrame.
    EXPECT_FALSE(node->ActiveSelf());
    EXPECT_TRUE(weakNode);  // still there until the frame ends
    EXPECT_EQ(destroyed, 0);
    manager.EndOfFrame();
    EXPECT_FALSE(weakNode);
    EXPECT_FALSE(weakMarker);
    // Exactly one OnDestroy call, although Destroy was requested twice and the marker sits on a
    // child of the destroyed node.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(scene->Find("Doomed"), nullptr);
}

TEST_F(SceneTest, DestroyedComponentLeavesItsNode) {
    Node* node = scene->CreateNode("N");
    auto* m = node->AddComponent<Marker>();
    Ref<Marker> weak = m;
    Destroy(m);
    // Lookup stops returning the component as soon as its destruction is requested, ahead of the
    // free.
    EXPECT_EQ(node->GetComponent<Marker>(), nullptr);
    manager.EndOfFrame();
    EXPECT_FALSE(weak);
    EXPECT_EQ(node->ComponentCount(), 0u);
}

TEST_F(SceneTest, DestroyMarksTheSubtreeEndingAtOnce) {
    // Watches (and so routines owned by these objects) see the end from Destroy on, before the free.
    Node* node = scene->CreateNode("Doomed");
    Node* child = node->AddChild("Child");
    auto* onChild = child->AddComponent<Marker>();
    Node* bystander = scene->CreateNode("Bystander");
    auto* onBystander = bystander->AddComponent<Marker>();
    LifetimeWatch nodeWatch = node->Watch(), childWatch = child->Watch(), compWatch = onChild->Watch();
    EXPECT_FALSE(compWatch.Ending());
    Destroy(node);
    for (const LifetimeWatch* w : {&nodeWatch, &childWatch, &compWatch}) {
        EXPECT_TRUE(w->Ending());
        EXPECT_TRUE(w->Alive());
    }
    // Ending spreads downwards from a node to its children and components, but not from a
    // component up to its node.
    Destroy(onBystander);
    EXPECT_TRUE(onBystander->Watch().Ending());
    EXPECT_FALSE(bystander->Watch().Ending());
    manager.EndOfFrame();
    // A watch may still be asked after its object is gone: it then reports ending and no longer
    // alive.
    EXPECT_FALSE(compWatch.Alive());
    EXPECT_TRUE(compWatch.Ending());
}

TEST_F(SceneTest, InstantiateLeavesOutWhatIsBeingDestroyed) {
    Node* proto = scene->CreateNode("Proto");
    auto* kept = proto->AddComponent<Marker>();
    auto* doomed = proto->AddComponent<Marker>();
    auto* last = proto->AddComponent<Marker>();
    kept->value = 1;
    doomed->value = 2;
    last->value = 3;
    proto->AddChild("Doomed");
    proto->AddChild("Kept");
    // No EndOfFrame follows before the copy, so the doomed component and child are still attached
    // to the prototype when Instantiate walks it.
    Destroy(doomed);
    Destroy(proto->Find("Doomed"));
    Node* holder = scene->CreateNode("Holder");
    Node* copy = Instantiate(*proto, holder);
    ASSERT_EQ(copy->ComponentCount(), 2u);
    // The values 1, 2, 3 become 1, 3 in the copy, so index 1 holds the copy of the third
    // component, not of the second.
    EXPECT_EQ(static_cast<Marker*>(copy->ComponentAt(1))->value, 3);
    EXPECT_FALSE(copy->ComponentAt(1)->DestroyRequested());
    EXPECT_EQ(copy->ChildCount(), 1u);
    EXPECT_NE(copy->Find("Kept"), nullptr);
    // Copying one component finds its own copy past the left-out one; a doomed one copies to none.
    Marker* lastCopy = Instantiate(*last, holder);
    ASSERT_NE(lastCopy, nullptr);
    EXPECT_EQ(lastCopy->value, 3);
    EXPECT_EQ(Instantiate(*doomed, holder), nullptr);
    manager.EndOfFrame();
    EXPECT_EQ(copy->ComponentCount(), 2u);
}

TEST_F(SceneTest, BehavioursStartOnceAndUpdateWhileActive) {
    Node* node = scene->CreateNode("N");
    auto* c = node->AddComponent<Counter>();
    manager.Update();
    manager.Update();
    EXPECT_EQ(c->starts, 1);
    EXPECT_EQ(c->updates, 2);
    node->SetActive(false);
    manager.Update();
    EXPECT_EQ(c->updates, 2);
    node->SetActive(true);
    // The component's own switch, tested with the node active again: either one being off is
    // enough to stop updates.
    c->enabled = false;
    manager.Update();
    EXPECT_EQ(c->updates, 2);
    // A copy is a new behaviour with its own start (its counters are copied, so clear them).
    c->enabled = true;
    Counter* copy = Instantiate(*c, scene->CreateNode("Holder"));
    copy->starts = copy->updates = 0;
    manager.Update();
    EXPECT_EQ(copy->starts, 1);
    EXPECT_EQ(copy->updates, 1);
    EXPECT_EQ(c->starts, 1);
    // Two updates from the first two frames plus one from the last; the two frames spent inactive
    // or disabled add none.
    EXPECT_EQ(c->updates, 3);
}

TEST_F(SceneTest, BehaviourMovedToAnotherSceneAndBackUpdatesOncePerFrame) {
    Scene* other = manager.CreateScene("Other");
    Node* node = scene->CreateNode("N");
    auto* c = node->AddComponent<Counter>();
    // Reparenting under a node of the other scene moves the behaviour there as well.
    node->SetParent(other->CreateNode("Holder"));
    manager.Update();
    node->SetParent(scene->CreateNode("Back"));
    manager.Update();
    EXPECT_EQ(c->starts, 1);
    // Two frames, two updates. Being updated by both scenes, or twice by the first after
    // returning, would give a higher count.
    EXPECT_EQ(c->updates, 2);
}

TEST_F(SceneTest, UnloadedSceneFreesEverything) {
    Scene* extra = manager.CreateScene("Extra");
    Ref<Node> weak = extra->CreateNode("N");
    manager.UnloadScene(extra);
    // Unloading deactivates the nodes at once, like Destroy, and leaves the freeing to EndOfFrame.
    EXPECT_FALSE(weak->ActiveSelf());
    manager.EndOfFrame();
    EXPECT_FALSE(weak);
    EXPECT_EQ(manager.FindScene("Extra"), nullptr);
}

}  // namespace

namespace {

// Destroys its node's first child while being destroyed itself, as owners of helper nodes do.
struct ChildKiller : Component {
    ENGINE_COMPONENT(ChildKiller)
    void OnDestroy() override {
        if (GetNode()->ChildCount() > 0) Destroy(GetNode()->Child(0));
    }
};

TEST_F(SceneTest, DestroyQueuedDuringAParentsFreeIsSafe) {
    Node* parent = scene->CreateNode("Parent");
    parent->AddChild("Child");
    parent->AddComponent<ChildKiller>();
    // Freeing the parent runs ChildKiller::OnDestroy, which queues the child while EndOfFrame is
    // already working through its queue.
    Destroy(parent);
    manager.EndOfFrame();  // the child is freed with its parent before its own entry comes up
    EXPECT_EQ(scene->RootCount(), 0u);
    Scene* extra = manager.CreateScene("Extra");
    Node* n = extra->CreateNode("N");
    n->AddChild("C");
    n->AddComponent<ChildKiller>();
    manager.UnloadScene(extra);
    manager.EndOfFrame();
    // A second pass gives an entry queued during the first one the chance to come up after its
    // node is gone.
    manager.EndOfFrame();
    EXPECT_EQ(manager.FindScene("Extra"), nullptr);
}

}  // namespace
