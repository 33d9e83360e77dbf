// The fisheye view and the particle triangles as the GPU draws them: objects at known angles from
// the logical camera land where the equidistant mapping puts them, in both halves of the texture,
// and a particle shows as a disc of its colour around its centre. WorldToScreenPoint finds the
// same pixels, far from the centre too, where no single camera's projection would.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/scene/Scene.h"
#include "kit/rendering/TriangleParticleRenderer.h"
#include "kit/rendering/ViewProjector.h"
#include "tests/engine/render/GlTestSupport.h"

namespace {

using engine::Color32;
using engine::Vector3;

constexpr int kW = 120, kH = 240;
constexpr int kViewLayer = 5;
const Color32 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kYellow{255, 255, 0, 255};
const Color32 kCyan{0, 255, 255, 255}, kMagenta{255, 0, 255, 255};

class WideViewDrawTest : public engine::test::GlTest {
protected:
    void SetUp() override {
        engine::Log::SetConsoleEcho(false);
        OpenGl(kW, kH);
    }
    void TearDown() override {
        engine::Log::SetConsoleEcho(true);
        GlTest::TearDown();
    }

    engine::Camera* AddCamera(engine::Node* parent, const char* name, float depth, int32_t mask) {
        auto* cam = parent->AddChild(name)->AddComponent<engine::Camera>();
        cam->depth = depth;
        cam->cullingMask = mask;
        cam->clearFlags = engine::CameraClearFlags::SolidColor;
        cam->backgroundColor = {0, 0, 0, 1};
        return cam;
    }
    // A cube of the colour at the given elevation (degrees, up positive) and azimuth (right positive).
    Vector3 AddCube(float elevation, float azimuth, Color32 color) {
        const float e = elevation * engine::Mathf::Deg2Rad, a = azimuth * engine::Mathf::Deg2Rad;
        engine::Node* n = scene->CreateNode("Cube");
        const Vector3 centre =
            Vector3(std::cos(e) * std::sin(a), std::sin(e), std::cos(e) * std::cos(a)) * 10.0f;
        n->SetPosition(centre);
        n->SetLocalScale({2, 2, 2});
        n->AddComponent<engine::MeshFilter>()->mesh = engine::SharedPrimitive(engine::PrimitiveType::Box);
        auto m = std::make_shared<engine::Material>("unlit");
        m->SetColor(color.ToColor());
        n->AddComponent<engine::MeshRenderer>()->materials.push_back(m);
        return centre;
    }
    // Where the equidistant mapping shows a direction straight up or down from the centre.
    int RowAt(float elevation) const {
        return static_cast<int>(std::lround(kH * 0.5f + elevation * engine::Mathf::Deg2Rad / k * kH * 0.5f));
    }

    engine::SceneManager scenes;
    engine::Scene* scene = scenes.CreateScene("Wide");
    float k = 0;
};

TEST_F(WideViewDrawTest, FisheyeAndParticlesLandWhereTheMappingSays) {
    engine::Node* logical = scene->CreateNode("Logical");
    const int32_t worldMask = ~(1 << kViewLayer);
    engine::Camera* upper = AddCamera(logical, "Upper", 0, worldMask);
    engine::Camera* lower = AddCamera(logical, "Lower", 1, worldMask);
    engine::Node* view = scene->CreateNode("View");
    view->layer = kViewLayer;
    auto* projector = view->AddComponent<Orvell::ViewProjector>();
    projector->meshSizePixel = 8;
    projector->meshFilter = view->AddComponent<engine::MeshFilter>();
    projector->meshRenderer = view->AddComponent<engine::MeshRenderer>();
    projector->meshRenderer->materials.push_back(std::make_shared<engine::Material>("fisheye"));
    engine::Camera* projection = AddCamera(view, "Projection", 2, 1 << kViewLayer);
    projector->projectionCamera = projection;

    AddCube(0, 0, kRed);
    AddCube(55, 0, kGreen);
    AddCube(-55, 0, kBlue);
    struct Placed {
        Vector3 centre;
        Color32 color;
    };
    const Placed offAxis[] = {{AddCube(35, 28, kCyan), kCyan}, {AddCube(-42, -22, kMagenta), kMagenta}};

    engine::Node* trail = scene->CreateNode("Trail");
    auto* particles = trail->AddComponent<Orvell::TriangleParticleRenderer>();
    particles->camera = upper;
    particles->meshFilter = trail->AddComponent<engine::MeshFilter>();
    particles->renderer = trail->AddComponent<engine::MeshRenderer>();
    particles->renderer->materials.push_back(std::make_shared<engine::Material>("particle"));
    // One particle 30° to the left on the horizon, half a unit wide at 10 units; one of radius 0.
    const Vector3 centres[] = {Vector3(-std::sin(0.5236f), 0, std::cos(0.5236f)) * 10.0f, {0, 0, 5}};
    const Color32 colors[] = {kYellow, kYellow};
    const float radii[] = {0.5f, 0};
    particles->ManualStart(centres, colors, radii, particles->CalcBounds(1000), nullptr);

    projector->ManualStart(logical, upper, lower);
    projector->ManualUpdate();
    projector->ManualFixedUpdate();
    particles->ManualUpdate(centres, colors, radii);
    k = projector->CalcMaxOutputHalfFieldOfViewYRadian();

    engine::LogCapture log;
    renderer->Render(scenes);
    for (const auto& e : log.Entries())
        if (e.type != engine::LogType::Log) ADD_FAILURE() << e.message;
    const engine::Image img = Frame();
    EXPECT_TRUE(engine::test::Near(img.Pixel(kW / 2, kH / 2), kRed, 8));
    EXPECT_TRUE(engine::test::Near(img.Pixel(kW / 2, RowAt(55)), kGreen, 8)) << "row " << RowAt(55);
    EXPECT_TRUE(engine::test::Near(img.Pixel(kW / 2, RowAt(-55)), kBlue, 8)) << "row " << RowAt(-55);
    // Between the cubes only the black background shows: nothing is stretched across the halves.
    EXPECT_TRUE(engine::test::Near(img.Pixel(kW / 2, RowAt(27)), {0, 0, 0, 255}, 8));
    EXPECT_TRUE(engine::test::Near(img.Pixel(kW / 2, RowAt(-27)), {0, 0, 0, 255}, 8));
    // 30° left on the middle row: 30° / k half heights from the centre.
    const int column = static_cast<int>(std::lround(kW * 0.5f - 0.5236f / k * kH * 0.5f));
    EXPECT_TRUE(engine::test::Near(img.Pixel(column, kH / 2), kYellow, 24)) << "column " << column;
    EXPECT_TRUE(engine::test::Near(img.Pixel(column - 12, kH / 2), {0, 0, 0, 255}, 8));
    // What overlays drawn over the view use to find a world point.
    for (const Placed& p : offAxis) {
        const Vector3 at = projector->WorldToScreenPoint(p.centre);
        const int x = static_cast<int>(std::lround(at.x)), y = static_cast<int>(std::lround(at.y));
        EXPECT_TRUE(engine::test::Near(img.Pixel(x, y), p.color, 8)) << "at " << x << ", " << y;
    }
    const Vector3 centre = projector->WorldToScreenPoint({0, 0, 10});
    EXPECT_NEAR(centre.x, kW * 0.5f, 0.01f);
    EXPECT_NEAR(centre.y, kH * 0.5f, 0.01f);
}

}  // namespace
