// The main scene's blurred backdrop, drawn by the real game: the grab pass sees the game view the
// projection camera shows, and the still the blur pass makes of it is that view at a fifth of its
// brightness.
#include <gtest/gtest.h>

#include "../../support/TempDir.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/loop/Application.h"
#include "engine/loop/Routine.h"
#include "engine/render/Image.h"
#include "engine/resources/Resources.h"
#include "game/combat/Level.h"
#include "game/flow/Main.h"
#include "game/host/GameHost.h"
#include "kit/rendering/BluredScreenRenderer.h"

namespace {

// Mean brightness (0..255) of a texture shown over the whole screen.
double MeanLuma(engine::Renderer& renderer, const engine::Texture& texture) {
    renderer.Blit(&texture, nullptr);
    engine::Image img;
    if (!renderer.ReadPixels(img)) return -1;
    double sum = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            engine::Color32 c = img.Pixel(x, y);
            sum += (c.r * 299 + c.g * 587 + c.b * 114) / 1000.0;
        }
    return sum / (img.width * img.height);
}

// As the game's flows do: asked for from a routine, inside a frame.
engine::Routine RenderInAFrame(Orvell::BluredScreenRenderer* blur) {
    co_await engine::NextFrame();
    co_await blur->CoRender();
}

TEST(BlurredBackdrop, TheStillIsTheGameViewAtAFifthOfItsBrightness) {
    engine::Log::SetConsoleEcho(false);
    engine::Time::Reset();
    TempDir data("brawnfire-backdrop");
    engine::Resources resources(BRAWNFIRE_CONTENT_DIR);
    engine::Resources::SetCurrent(&resources);
    engine::Application app;
    GameHostSettings settings;
    settings.dataDir = data.Path();
    settings.width = 180;
    settings.height = 320;
    {
        GameHost host(app, resources, settings);
        ASSERT_TRUE(host.Ok());
        engine::Renderer* renderer = host.GetRenderer();
        if (!renderer || renderer->IsNull()) GTEST_SKIP() << "no headless OpenGL here";
        app.AddSystem(&host, 0);
        Main& main = *host.GetMain();
        for (int i = 0; i < 300 && !(main.CurrentLevel() && main.CurrentLevel()->GetPlayer()); ++i)
            app.RunFrame(1.0 / 60.0);
        for (int i = 0; i < 10; ++i) app.RunFrame(1.0 / 60.0);
        Orvell::BluredScreenRenderer* blur = main.bluredScreenRenderer.Get();
        ASSERT_NE(blur, nullptr);
        ASSERT_NE(blur->Result(), nullptr);
        EXPECT_EQ(blur->Result()->width(), 45);
        EXPECT_EQ(blur->GrabbedTexture()->height(), 160);

        app.Routines().StartRoutine(RenderInAFrame(blur));
        for (int i = 0; i < 3; ++i) app.RunFrame(1.0 / 60.0);
        EXPECT_FALSE(blur->grabPassCamera->enabled);

        const double view = MeanLuma(*renderer, *blur->GrabbedTexture());
        const double still = MeanLuma(*renderer, *blur->Result());
        EXPECT_GT(view, 60) << "the grab pass saw no game";
        EXPECT_NEAR(still, 0.2 * view, 0.03 * view);
        app.RemoveSystem(&host);
    }
    engine::Resources::SetCurrent(nullptr);
    engine::Time::Reset();
    engine::Log::SetConsoleEcho(true);
}

}  // namespace
