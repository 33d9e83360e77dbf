// Render components list themselves in their scene's RenderSystem for as long as they are awake there.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

template <class T>
bool Listed(const std::vector<T*>& list, const T* item) {
    return std::count(list.begin(), list.end(), item) == 1;
}

size_t CameraCount(Scene& scene) {
    auto* system = scene.GetSystem<RenderSystem>();
    return system ? system->Cameras().size() : 0;
}

}  // namespace

TEST(RenderSystem, ComponentsJoinWhenTheyWakeAndLeaveWhenTheyDieOrChangeScene) {
    SceneManager manager;
    Scene* a = manager.CreateScene("A");
    Scene* b = manager.CreateScene("B");
    Node* node = a->CreateNode("Rig");
    auto* cam = node->AddComponent<Camera>();
    auto* light = node->AddComponent<Light>();
    auto* mr = node->AddComponent<MeshRenderer>();
    RenderSystem& sa = RenderSystem::Of(*a);
    EXPECT_TRUE(Listed(sa.Cameras(), cam));
    EXPECT_TRUE(Listed(sa.Lights(), light));
    EXPECT_TRUE(Listed(sa.Renderers(), mr));

    // Disabled or inactive: still listed, not drawn.
    cam->enabled = false;
    EXPECT_FALSE(cam->IsDrawn());
    cam->enabled = true;
    node->SetActive(false);
    EXPECT_FALSE(mr->IsDrawn());
    node->SetActive(true);
    EXPECT_TRUE(mr->IsDrawn());

    // To another scene, as a child of one of its nodes.
    node->SetParent(b->CreateNode("Holder"));
    EXPECT_EQ(CameraCount(*a), 0u);
    EXPECT_TRUE(Listed(RenderSystem::Of(*b).Cameras(), cam));

    // A copy is listed on its own; destroying the original leaves the copy.
    Node* copy = Instantiate(*node, b);
    EXPECT_EQ(CameraCount(*b), 2u);
    Destroy(node);
    EXPECT_FALSE(cam->IsDrawn());
    manager.EndOfFrame();
    EXPECT_EQ(CameraCount(*b), 1u);
    EXPECT_TRUE(Listed(RenderSystem::Of(*b).Cameras(), copy->GetComponent<Camera>()));

    // A destroyed component alone leaves too.
    Destroy(copy->GetComponent<MeshRenderer>());
    manager.EndOfFrame();
    EXPECT_TRUE(RenderSystem::Of(*b).Renderers().empty());
}

TEST(RenderSystem, AnUnloadedSceneTakesItsComponentsWithIt) {
    SceneManager manager;
    Scene* a = manager.CreateScene("A");
    a->CreateNode("Cam")->AddComponent<Camera>();
    manager.UnloadScene(a);
    manager.EndOfFrame();  // frees the scene, its nodes and then its systems, without a dangling entry
    EXPECT_EQ(manager.SceneCount(), 0u);
}

TEST(RenderSystem, ARendererFindsItsMeshFilterAgainAfterItWasReplaced) {
    SceneManager manager;
    Node* node = manager.CreateScene("A")->CreateNode("Box");
    auto* first = node->AddComponent<MeshFilter>();
    auto* mr = node->AddComponent<MeshRenderer>();
    EXPECT_EQ(mr->Filter(), first);
    Destroy(first);
    auto* second = node->AddComponent<MeshFilter>();
    EXPECT_EQ(mr->Filter(), second);
    manager.EndOfFrame();
    EXPECT_EQ(mr->Filter(), second);
}
