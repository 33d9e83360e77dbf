// The whole game with each lighting value of the A/B test: "0" plays the levels' own look, "28"
// loads its variant next to the game, makes it the active scene and draws the level with the
// variant's palette.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../support/TempDir.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/loop/Application.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/Resources.h"
#include "game/combat/Level.h"
#include "game/effects/LightingScene.h"
#include "game/flow/Main.h"
#include "game/host/GameHost.h"

namespace {

// Every palette material slot under the level: (its name, what it holds).
std::vector<std::pair<std::string, const engine::Material*>> PaletteSlots(const Level& level) {
    // The pointers are raw because the test compares identity, not colour. The renderers' slots
    // keep the materials alive, so the result holds only while the level does. A renderer with two
    // "Paint" slots adds two entries; empty slots are skipped, so no returned pointer is null.
    std::vector<engine::MeshRenderer*> renderers;
    level.node().GetComponentsInChildren(renderers);
    std::vector<std::pair<std::string, const engine::Material*>> slots;
    for (engine::MeshRenderer* r : renderers)
        for (const auto& m : r->materials)
            if (m && m->name.starts_with("Paint")) slots.emplace_back(m->name, m.get());
    return slots;
}

TEST(LightingFlow, EachLightingValuePlaysItsOwnLook) {
    struct Case {
        const char* value;
        bool variant;
    };
    for (Case c : {Case{"0", false}, Case{"28", true}}) {
        SCOPED_TRACE(c.value);
        engine::Log::SetConsoleEcho(false);
        engine::Time::Reset();
        TempDir data("brawnfire-lightingflow");
        engine::LogCapture log;
        engine::Resources resources(BRAWNFIRE_CONTENT_DIR);
        engine::Resources::SetCurrent(&resources);  // as the app does: cannons load through it
        engine::Application app;
        GameHostSettings settings;
        settings.dataDir = data.Path();
        settings.graphics = false;
        settings.abForced = {{"Lighting", c.value}};
        {
            GameHost host(app, resources, settings);
            ASSERT_TRUE(host.Ok());
            app.AddSystem(&host, 0);
            Main& main = *host.GetMain();
            for (int i = 0; i < 600 && !(main.CurrentLevel() && main.CurrentLevel()->GetPlayer()); ++i)
                app.RunFrame(1.0 / 60.0);
            ASSERT_NE(main.CurrentLevel(), nullptr);
            ASSERT_NE(main.CurrentLevel()->GetPlayer(), nullptr);

            engine::Scene* lighting = host.Scenes().FindScene("Lighting28");
            EXPECT_EQ(lighting != nullptr, c.variant);
            EXPECT_EQ(host.Scenes().GetActiveScene(), lighting);
            LightingScene* variant = lighting ? engine::FindOnRoots<LightingScene>(*lighting) : nullptr;
            EXPECT_EQ(variant != nullptr, c.variant);
            EXPECT_EQ(resources.Overlay<engine::Material>(), c.variant ? "Materials/28" : "");
            // The level's palette: the variant's materials with 28, the shipped ones with 0.
            const auto slots = PaletteSlots(*main.CurrentLevel());
            EXPECT_FALSE(slots.empty());
            for (const auto& [name, material] : slots) {
                SCOPED_TRACE(name);
                bool shipped = false;
                for (const char* folder : {"Levels", "Props", "Robots", "Player", "Cannons"})
                    shipped = shipped ||
                              material ==
                                  resources.Load<engine::Material>(std::string(folder) + "/Materials/" + name)
                                      .get();
                // With the variant its materials answer for the shipped paths too.
                EXPECT_TRUE(shipped);
                if (variant) {
                    EXPECT_EQ(material, variant->FindMaterial(name).get());
                }
            }
            EXPECT_TRUE(log.Contains(std::string("LightingName: ") + c.value));
            for (const auto& e : log.Entries())
                if (e.type == engine::LogType::Error || e.type == engine::LogType::Exception)
                    ADD_FAILURE() << e.message;
            app.RemoveSystem(&host);
        }
        engine::Resources::SetCurrent(nullptr);
        engine::Time::Reset();
        engine::Log::SetConsoleEcho(true);
    }
}

}  // namespace
