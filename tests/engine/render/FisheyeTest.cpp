// The wide-angle projection: two cameras pitched up and down by a quarter of 180 degrees render
// into the two halves of one texture; the fisheye shader redraws it so that the angle from the
// forward axis grows linearly with the distance from the screen centre.
#include <gtest/gtest.h>

#include <cmath>

#include "GlTestSupport.h"
#include "engine/core/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

class FisheyeTest : public test::GlTest {};

TEST_F(FisheyeTest, DirectionsLandWhereTheMappingPutsThem) {
    const int size = 128;
    OpenGl(size, size);
    SceneManager scenes;
    Scene* s = scenes.CreateScene("World");
    auto rt = std::make_shared<RenderTexture>(size, size, 24);
    const float fovY = 180;
    for (int i = 0; i < 2; ++i) {
        Node* n = s->CreateNode(i == 0 ? "Upper" : "Lower");
        // The upper camera looks down and fills the lower half of the texture.
        n->SetRotation(Quaternion::AngleAxis(i == 0 ? fovY / 4 : -fovY / 4, Vector3::Right()));
        auto* c = n->AddComponent<Camera>();
        c->fieldOfView = fovY / 2;
        c->SetAspect(2.0f * size / size);
        c->rect = i == 0 ? Rect(0, 0, 1, 0.5f) : Rect(0, 0.5f, 1, 0.5f);
        c->nearClipPlane = 0.01f;
        c->clearFlags = CameraClearFlags::SolidColor;
        c->backgroundColor = {0, 0, 0, 1};
        c->targetTexture = rt;
    }
    auto place = [&](float elevationDeg, float azimuthDeg, Color color) {
        float e = elevationDeg * Mathf::Deg2Rad, a = azimuthDeg * Mathf::Deg2Rad;
        Node* n = s->CreateNode("Marker");
        n->SetPosition(Vector3(std::cos(e) * std::sin(a), std::sin(e), std::cos(e) * std::cos(a)) * 5.0f);
        n->AddComponent<MeshFilter>()->mesh = SharedPrimitive(PrimitiveType::Sphere);
        auto* r = n->AddComponent<MeshRenderer>();
        auto m = std::make_shared<Material>("unlit");
        m->SetColor(color);
        r->materials.push_back(m);
    };
    place(0, 0, {1, 0, 0, 1});
    place(40, 0, {0, 1, 0, 1});
    place(-40, 0, {0, 0, 1, 1});
    place(0, 45, {1, 1, 0, 1});
    renderer->Render(scenes);

    // The largest output half-angle the two cameras fill, per half screen height.
    const float aspect = 2.0f;
    const float t = std::tan(fovY * Mathf::Deg2Rad / 4), b = std::sqrt(1 / (t * t) + 1);
    const float k = std::atan(aspect / b) / (aspect * 0.5f);
    Material fisheye("fisheye");
    fisheye.SetFloat("_RadianPerScreenCoord", k);
    fisheye.SetFloat("_SinFovY_4", std::sin(fovY * Mathf::Deg2Rad / 4));
    fisheye.SetFloat("_CosFovY_4", std::cos(fovY * Mathf::Deg2Rad / 4));
    renderer->Blit(rt.get(), nullptr, &fisheye);
    Image img = Frame();

    const float half = size * 0.5f;
    auto at = [&](float elevationDeg, float azimuthDeg) {
        float px = azimuthDeg * Mathf::Deg2Rad / k, py = elevationDeg * Mathf::Deg2Rad / k;
        return img.Pixel(static_cast<int>(half + px * half), static_cast<int>(half + py * half));
    };
    EXPECT_TRUE(test::Near(at(0, 0), {255, 0, 0, 255}, 8)) << "straight ahead at the centre";
    EXPECT_TRUE(test::Near(at(40, 0), {0, 255, 0, 255}, 8)) << "40 degrees up";
    EXPECT_TRUE(test::Near(at(-40, 0), {0, 0, 255, 255}, 8)) << "40 degrees down";
    EXPECT_TRUE(test::Near(at(0, 45), {255, 255, 0, 255}, 8)) << "45 degrees right, on the seam";
    EXPECT_TRUE(test::Near(at(20, 0), {0, 0, 0, 255}, 8)) << "between the markers there is nothing";
}

}  // namespace
}  // namespace engine
