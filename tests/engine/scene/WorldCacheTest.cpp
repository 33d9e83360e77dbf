// Cached world transforms follow every way a node or one of its ancestors can move.
#include <gtest/gtest.h>

#include <functional>

#include "engine/scene/Scene.h"

using namespace engine;

namespace {

// Compares with a tolerance because the cached and the recomputed matrix may round differently.
// The message gives the element index.
void ExpectSameMatrix(const Matrix4x4& a, const Matrix4x4& b) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], 1e-4f) << "element " << i;
}

// The world matrix worked out from the local placements, without any cache.
Matrix4x4 Uncached(const Node& n) {
    // Recurses up to the root and multiplies parent before local. It reads only local values, so a
    // stale cached world matrix can't leak into the expected result.
    Matrix4x4 local = Matrix4x4::TRS(n.LocalPosition(), n.LocalRotation(), n.LocalScale());
    return n.Parent() ? Uncached(*n.Parent()) * local : local;
}

struct Move {
    const char* name;
    // Receives the whole chain so that one case can move any level; the checks afterwards are the
    // same for each case.
    std::function<void(Scene&, Node& root, Node& mid, Node& leaf)> apply;
};

}  // namespace

TEST(WorldCache, FollowsEveryMoveOfTheNodeOrAnAncestor) {
    const Move moves[] = {
        {"root position",
         [](Scene&, Node& r, Node&, Node&) {
             r.SetLocalPosition({1, 2, 3});
         }},
        {"root rotation",
         [](Scene&, Node& r, Node&, Node&) { r.SetLocalRotation(Quaternion::Euler(0, 90, 0)); }},
        {"root scale",
         [](Scene&, Node& r, Node&, Node&) {
             r.SetLocalScale({2, 2, 2});
         }},
        {"middle world position",
         [](Scene&, Node&, Node& m, Node&) {
             m.SetPosition({-4, 0, 1});
         }},
        {"middle world rotation",
         [](Scene&, Node&, Node& m, Node&) { m.SetRotation(Quaternion::Euler(30, 0, 0)); }},
        {"leaf position and rotation",
         [](Scene&, Node&, Node&, Node& l) {
             l.SetLocalPositionAndRotation({0, 5, 0}, Quaternion::Euler(0, 0, 45));
         }},
        {"middle to a new parent, world kept",
         [](Scene& s, Node&, Node& m, Node&) { m.SetParent(s.CreateNode("Other"), true); }},
        {"middle to a moved parent, local kept",
         [](Scene& s, Node&, Node& m, Node&) {
             Node* other = s.CreateNode("Other");
             other->SetLocalPosition({10, 0, 0});
             // With false the local placement stays and the world placement changes: the middle
             // node, locally at the origin, lands at (10,0,0). The leaf's cache has to follow
             // although the leaf wasn't touched.
             m.SetParent(other, false);
         }},
        {"middle to the roots", [](Scene&, Node&, Node& m, Node&) { m.SetParent(nullptr, false); }},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(move.name);
        // A fresh manager for each case, so that no move starts from the result of the one before.
        SceneManager manager;
        Scene* scene = manager.CreateScene("S");
        Node* root = scene->CreateNode("Root");
        Node* mid = scene->CreateNode("Mid", root);
        Node* leaf = scene->CreateNode("Leaf", mid);
        root->SetLocalPosition({0, 1, 0});
        mid->SetLocalRotation(Quaternion::Euler(0, 45, 0));
        leaf->SetLocalPosition({0, 0, 2});
        // Read first, so that every cache is filled before the move.
        for (Node* n : {root, mid, leaf}) (void)n->LocalToWorld();
        move.apply(*scene, *root, *mid, *leaf);
        // Checks the nodes above the moved one too, since they must keep their values.
        for (Node* n : {root, mid, leaf}) {
            ExpectSameMatrix(n->LocalToWorld(), Uncached(*n));
            Vector3 p = Uncached(*n).MultiplyPoint3x4(Vector3::Zero());
            EXPECT_NEAR(n->Position().x, p.x, 1e-4f);
            EXPECT_NEAR(n->Position().y, p.y, 1e-4f);
            EXPECT_NEAR(n->Position().z, p.z, 1e-4f);
            // Normalized because the root scale case stretches directions by 2, while Forward is
            // compared as a unit vector. A dot product of 1 then means the same direction.
            Vector3 f = Uncached(*n).MultiplyVector(Vector3::Forward()).Normalized();
            EXPECT_NEAR(Vector3::Dot(n->Forward(), f), 1, 1e-4f);
        }
    }
}

TEST(WorldCache, AChildAdoptedOrInstantiatedUnderAMovedParentFollowsIt) {
    SceneManager manager;
    Scene* scene = manager.CreateScene("S");
    Node* parent = scene->CreateNode("Parent");
    Node* child = scene->CreateNode("Child", parent);
    child->SetLocalPosition({1, 0, 0});
    (void)child->Position();
    // The copy is made after the child's world position has been read and before the parent moves,
    // so it must not hold on to a placement taken from the original.
    Node* copy = Instantiate(*child, parent);
    parent->SetLocalPosition({0, 0, 5});
    EXPECT_NEAR(child->Position().z, 5, 1e-5f);
    EXPECT_NEAR(copy->Position().z, 5, 1e-5f);
    // The copied local x of 1 remains, next to the z of 5 that comes from the parent.
    EXPECT_NEAR(copy->Position().x, 1, 1e-5f);
}
