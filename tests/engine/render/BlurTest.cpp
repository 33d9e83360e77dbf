// The blur material's 64 weighted taps come in as a vector array ("_Samples") and "_ColorOffset"
// is added; with the default brightness of 0.2 a white picture becomes a fifth as bright.
#include <gtest/gtest.h>

#include <vector>

#include "GlTestSupport.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"

namespace engine {
namespace {

class BlurTest : public test::GlTest {};

TEST_F(BlurTest, WeightedTapsAndColorOffset) {
    OpenGl(32, 32);
    auto white = Texture2D::Solid({255, 255, 255, 255});
    Material blur("blur");
    std::vector<Vector4> samples(64);
    for (int i = 0; i < 64; ++i) samples[i] = {0.01f * (i % 8), -0.01f * (i / 8), 0.2f / 64, 0};
    blur.SetVectorArray("_Samples", samples);

    renderer->Blit(white.get(), nullptr, &blur);
    Image plain = Frame();
    EXPECT_TRUE(test::Near(plain.Pixel(16, 16), {51, 51, 51, 255}, 2));

    blur.SetColor("_ColorOffset", {0.1f, 0, 0, 255});
    renderer->Blit(white.get(), nullptr, &blur);
    EXPECT_TRUE(test::Near(Frame().Pixel(16, 16), {77, 51, 51, 255}, 2));

    // Fewer samples than the shader has: the rest weigh nothing.
    samples.resize(32);
    blur.SetVectorArray("_Samples", samples);
    blur.SetColor("_ColorOffset", {0, 0, 0, 255});
    renderer->Blit(white.get(), nullptr, &blur);
    EXPECT_TRUE(test::Near(Frame().Pixel(16, 16), {26, 26, 26, 255}, 2));
}

}  // namespace
}  // namespace engine
