// The launcher brings the kit's template into the scene that lives for the whole run.
#include <gtest/gtest.h>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Template.h"
#include "kit/services/CpiTestKitLauncher.h"
#include "kit/services/ServicesComponents.h"
#include "tests/kit/services/ServicesHarness.h"

namespace services_test {
namespace {

int CountKits(const engine::SceneManager& scenes) {
    int n = 0;
    for (size_t s = 0; s < scenes.SceneCount(); ++s) {
        engine::Scene* scene = scenes.GetScene(s);
        for (size_t r = 0; r < scene->RootCount(); ++r) {
            std::vector<CpiTestKit*> kits;
            scene->Root(r)->GetComponentsInChildren(kits, true);
            n += static_cast<int>(kits.size());
        }
    }
    return n;
}

TEST(CpiTestKitLauncherTest, InstantiatesTheKitOnceWhenNoneExists) {
    ServicesHarness h;
    engine::ComponentRegistry registry;
    RegisterServicesComponents(registry);
    engine::TemplateLoader loader(registry, &h.resources);
    loader.RegisterWith(h.resources);

    // The harness scene already has a kit: nothing new.
    auto* launcher = h.scene->CreateNode("Launcher")->AddComponent<CpiTestKitLauncher>();
    launcher->SetContext(&h.context);
    h.Frame();
    EXPECT_EQ(CountKits(h.scenes), 1);

    // Without one, the template's kit starts in the persistent scene with its attribution wrapper.
    engine::SceneManager scenes;
    engine::Scene* main = scenes.CreateScene("Main");
    auto* second = main->CreateNode("Launcher")->AddComponent<CpiTestKitLauncher>();
    second->SetContext(&h.context);
    scenes.Update();
    scenes.Update();
    ASSERT_EQ(CountKits(scenes), 1);
    engine::Scene* persistent = scenes.FindScene(CpiTestKitLauncher::kPersistentSceneName);
    ASSERT_NE(persistent, nullptr);
    CpiTestKit* kit = persistent->Root(0)->GetComponent<CpiTestKit>();
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->GetState(), CpiTestKit::State::Ready);
    EXPECT_NE(kit->attributionWrapper.Get(), nullptr);
    EXPECT_TRUE(h.attributionSdk->Started());

    auto* third = main->CreateNode("Launcher2")->AddComponent<CpiTestKitLauncher>();
    third->SetContext(&h.context);
    scenes.Update();
    EXPECT_EQ(CountKits(scenes), 1);
}

}  // namespace
}  // namespace services_test
