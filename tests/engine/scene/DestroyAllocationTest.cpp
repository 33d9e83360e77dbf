// Destroying in a running level allocates nothing: the queue that holds what goes at the end of the
// frame keeps its room from frame to frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "tests/support/AllocationCounter.h"

using namespace engine;

namespace {

TEST(DestroyAllocation, QueuingAndFreeingAFrameOfDestroysAllocatesNothing) {
    SceneManager manager;
    Scene* scene = manager.CreateScene("Level");
    Node* root = scene->CreateNode("Root");
    std::vector<Node*> parts;
    for (int i = 0; i < 600; ++i) parts.push_back(scene->CreateNode("Part" + std::to_string(i), root));
    long counted = 0;
    for (int frame = 0; frame < 3; ++frame) {
        test_support::AllocationCounter counter;
        for (int i = 0; i < 200; ++i) Destroy(parts[static_cast<size_t>(frame * 200 + i)]);
        manager.EndOfFrame();
        counted += counter.Count();
    }
    EXPECT_EQ(counted, 0);
    EXPECT_EQ(root->ChildCount(), 0u);
}

}  // namespace
