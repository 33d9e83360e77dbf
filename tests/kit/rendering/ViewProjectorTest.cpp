/*
 * Checks a projector that joins the pictures of two cameras, one pitched down and one up, into a
 * single fisheye view drawn on a grid mesh. The fixture builds the nodes by hand and Start passes
 * the logical node and both cameras to ManualStart. After that ManualUpdate is expected to keep
 * the lens values, the material and the render texture up to date, and ManualFixedUpdate to turn
 * the cameras. Nothing is drawn: the tests read cameras, material properties, texture descriptors
 * and mesh data. The screen size is global state, so it is set before Start and reset after each
 * test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "kit/rendering/ViewProjector.h"

namespace {

using engine::Vector3;
using Orvell::ViewProjector;

// The main scene's shape: a logical camera node with the two cameras at its position, and the
// projector with its grid holder, renderer and projection camera.
class ViewProjectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetConsoleEcho(false);
        SetScreen(1080, 2340);
        logical = scene->CreateNode("ControlCamera");
        upper = logical->AddChild("UpperCamera")->AddComponent<engine::Camera>();
        lower = logical->AddChild("LowerCamera")->AddComponent<engine::Camera>();
        engine::Node* view = scene->CreateNode("View");
        projector = view->AddComponent<ViewProjector>();
        projector->meshFilter = view->AddComponent<engine::MeshFilter>();
        projector->meshRenderer = view->AddComponent<engine::MeshRenderer>();
        // The projector is expected to draw with a clone of this material, so the name "Fisheye"
        // later shows whether the clone has been put in its place.
        projector->meshRenderer->SetSharedMaterial(std::make_shared<engine::Material>("fisheye", "Fisheye"));
        projector->projectionCamera = view->AddChild("ProjectionCamera")->AddComponent<engine::Camera>();
    }
    void TearDown() override {
        engine::Log::SetConsoleEcho(true);
        engine::Screen::Reset();
    }
    // Changes the global size and nothing else. The projector notices at its next Start or
    // ManualUpdate.
    static void SetScreen(int w, int h) {
        engine::Screen::State().width = w;
        engine::Screen::State().height = h;
    }
    // Called by each test after it has set the projector's public fields, since ManualStart reads
    // them.
    void Start() { projector->ManualStart(logical, upper, lower); }
    float Property(const char* name) const { return projector->GetMaterial()->GetFloat(name); }

    engine::SceneManager manager;
    engine::Scene* scene = manager.CreateScene("Main");
    engine::Node* logical = nullptr;
    engine::Camera* upper = nullptr;
    engine::Camera* lower = nullptr;
    ViewProjector* projector = nullptr;
};

TEST_F(ViewProjectorTest, MaximumOutputHalfFieldOfView) {
    struct Case {
        int w, h;
        float fieldOfViewY, radians;
    };
    // The expected radians follow atan(2a sin(f / 4)) / a, with a the width over the height and f
    // the field of view. For 1080 x 2340 at 180 degrees: a = 0.461538, sin 45° = 0.707107,
    // atan(0.652714) = 0.578281, and divided by a that is 1.252942. This is the angle at which the
    // side edge of the cameras' pictures meets the side of the screen on the middle row.
    const Case cases[] = {
        {1080, 2340, 180, 1.252942f},
        {1080, 2340, 120, 0.936884f},
        {1080, 1920, 180, 1.194645f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.fieldOfViewY);
        SetScreen(c.w, c.h);
        projector->fieldOfViewY = c.fieldOfViewY;
        Start();
        // Each camera fills half the height of the texture, so its aspect is twice the screen's: 2
        // x 1080 / 2340 = 0.923.
        EXPECT_NEAR(upper->aspect(), 2.0f * c.w / c.h, 1e-6f);
        EXPECT_NEAR(projector->CalcMaxOutputHalfFieldOfViewYRadian(), c.radians, 2e-6f);
        projector->ManualUpdate();
        EXPECT_NEAR(Property("_RadianPerScreenCoord"), c.radians, 2e-6f);
        // Each camera covers half the field of view, so a quarter of it is both the camera's half
        // angle and its pitch: 45 degrees for 180.
        const float quarter = c.fieldOfViewY * engine::Mathf::Deg2Rad / 4;
        EXPECT_NEAR(Property("_SinFovY_4"), std::sin(quarter), 1e-6f);
        EXPECT_NEAR(Property("_CosFovY_4"), std::cos(quarter), 1e-6f);
        EXPECT_EQ(upper->fieldOfView, c.fieldOfViewY * 0.5f);
        EXPECT_EQ(lower->fieldOfView, c.fieldOfViewY * 0.5f);
    }
    // The material still holds the values of the last case, 180 degrees, hence sin 45°.
    EXPECT_NEAR(Property("_SinFovY_4"), 0.70711f, 1e-5f);
}

TEST_F(ViewProjectorTest, ForcedOutputFieldOfViewSetsTheMaterialOnly) {
    projector->forceOutputFieldOfViewY = 150;
    Start();
    projector->ManualUpdate();
    // Half of 150 degrees is 75, or 1.308997 radians. The forced value goes to the material as it
    // is, even above the limit of 1.252942 that the calculation goes on reporting.
    EXPECT_NEAR(Property("_RadianPerScreenCoord"), 1.308997f, 1e-6f);
    EXPECT_NEAR(projector->CalcMaxOutputHalfFieldOfViewYRadian(), 1.252942f, 2e-6f);
}

TEST_F(ViewProjectorTest, StartSetsUpCamerasGridMaterialAndTexture) {
    projector->nearClip = 0.05f;
    projector->farClip = 300;
    engine::LogCapture capture;
    Start();
    for (engine::Camera* cam : {upper, lower}) {
        EXPECT_EQ(cam->nearClipPlane, 0.05f);
        EXPECT_EQ(cam->farClipPlane, 300);
        EXPECT_EQ(cam->targetTexture, projector->GetRenderTexture());
    }
    // The two rects tile one shared texture without overlap, which is why both cameras can have
    // the same target.
    EXPECT_EQ(upper->rect.y, 0);  // looks down, fills the lower half
    EXPECT_EQ(upper->rect.height, 0.5f);
    EXPECT_EQ(lower->rect.y, 0.5f);
    EXPECT_EQ(lower->rect.height, 0.5f);

    const auto& rt = projector->GetRenderTexture();
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->width(), 1080);
    EXPECT_EQ(rt->height(), 2340);
    EXPECT_EQ(rt->descriptor().depthBufferBits, 24);
    EXPECT_TRUE(rt->useMipMap());
    EXPECT_TRUE(capture.Contains(engine::LogType::Log, "ViewProjector: renderTexture created. 1080x2340"));

    const auto& material = projector->GetMaterial();
    EXPECT_EQ(material->name, "ViewProjector(Clone)");
    // The renderer must hold the clone itself: values set on any other instance would not show in
    // the picture.
    EXPECT_EQ(projector->meshRenderer->sharedMaterial(), material.get());
    EXPECT_EQ(material->GetTexture("_MainTex"), rt.get());

    // 34 x 74 cells of about 32 pixels.
    const auto& mesh = projector->GetMesh();
    EXPECT_EQ(projector->meshFilter->mesh, mesh);
    EXPECT_EQ(mesh->name, "ViewProjectorMesh");
    // Has to come before the counts are read, as in the grid test below.
    mesh->PrepareForUpload();
    // Sizes round up to whole cells: 1080 / 32 = 33.75 gives 34 and 2340 / 32 = 73.125 gives 74.
    // That makes 35 x 75 = 2625 vertices and 34 x 74 x 6 = 15096 indices.
    EXPECT_EQ(mesh->VertexCount(), 2625);
    EXPECT_EQ(mesh->IndexCount(), 15096);
}

TEST_F(ViewProjectorTest, GridSpansTheScreenRowByRowFromTheBottom) {
    // 100 / 32 = 3.125 rounds up to 4 columns and 50 / 32 = 1.5625 to 2 rows, so there are 5 x 3 =
    // 15 vertices. Vertex (row, column) has the index row x 5 + column.
    auto mesh = ViewProjector::CreateMesh(100, 50, 32);  // 4 x 2 cells
    const auto& v = mesh->Vertices();
    ASSERT_EQ(v.size(), 15u);
    EXPECT_EQ(v[0], Vector3(-1, -1, 0));
    EXPECT_EQ(v[4], Vector3(1, -1, 0));
    EXPECT_EQ(v[5], Vector3(-1, 0, 0));
    EXPECT_EQ(v[14], Vector3(1, 1, 0));
    mesh->PrepareForUpload();
    ASSERT_EQ(mesh->IndexCount(), 48);
    // Guards the cast below, which reads the raw bytes as 16-bit indices and would give nonsense
    // for a wider format.
    ASSERT_EQ(mesh->GetIndexFormat(), engine::IndexFormat::UInt16);
    const auto* idx = reinterpret_cast<const uint16_t*>(mesh->IndexData().data());
    // Cell (0, 0): (v00, v01, v10) and (v11, v10, v01); the next cell starts one column on.
    const uint16_t first[] = {0, 1, 5, 6, 5, 1, 1, 2, 6};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(idx[i], first[i]) << i;
    // The last cell, top right: (v(1,3), v(1,4), v(2,3)) and (v(2,4), v(2,3), v(1,4)).
    const uint16_t last[] = {8, 9, 13, 14, 13, 9};
    // The last of the 8 cells starts at index 7 x 6 = 42. Its lower left vertex is row 1, column
    // 3: 1 x 5 + 3 = 8.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(idx[42 + i], last[i]) << i;

    // A cell size that is no size still gives a grid.
    EXPECT_EQ(ViewProjector::CreateMesh(100, 50, 0)->Vertices().size(), 4u);
}

TEST_F(ViewProjectorTest, RenderTextureFollowsScreenAndScale) {
    projector->renderScale = 0.75f;
    Start();
    // 1080 x 0.75 = 810 and 2340 x 0.75 = 1755.
    EXPECT_EQ(projector->GetRenderTexture()->width(), 810);
    EXPECT_EQ(projector->GetRenderTexture()->height(), 1755);

    projector->renderScale = 1;
    SetScreen(720, 1560);
    // Captures from here on, so the creation logged by Start does not enter the count of 1 at the
    // end.
    engine::LogCapture capture;
    projector->ManualUpdate();
    // A copy of the pointer, not a reference: it goes on naming this texture, so the comparison
    // after the second ManualUpdate would notice a replacement.
    const auto first = projector->GetRenderTexture();
    EXPECT_EQ(first->width(), 720);
    EXPECT_EQ(first->height(), 1560);
    // A new texture has to be handed to the cameras and the material as well, or they would go on
    // using the old one.
    EXPECT_EQ(upper->targetTexture, first);
    EXPECT_EQ(projector->GetMaterial()->GetTexture("_MainTex"), first.get());
    EXPECT_TRUE(capture.Contains(engine::LogType::Log, "ViewProjector: renderTexture created. 720x1560"));
    projector->ManualUpdate();  // same size: kept
    EXPECT_EQ(projector->GetRenderTexture(), first);
    EXPECT_EQ(capture.Count(engine::LogType::Log), 1);
}

TEST_F(ViewProjectorTest, FixedUpdatePitchesTheCamerasAboutTheLogicalRightAxis) {
    projector->fieldOfViewY = 180;
    Start();
    // The turn shows which axis is used: a view along +X would not move if it were pitched about
    // the world's X axis.
    logical->SetRotation(engine::Quaternion::Euler({0, 90, 0}));  // looking along +X
    projector->ManualFixedUpdate();
    // Positive rotation about the right axis turns the view down: the upper camera looks 45° down.
    const Vector3 down = upper->node().Forward(), up = lower->node().Forward();
    EXPECT_NEAR(down.x, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(down.y, -std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(up.x, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(up.y, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(down.z, 0, 1e-5f);
}

TEST_F(ViewProjectorTest, DisabledProjectorChangesNothing) {
    // Switched off before Start, so neither the set-up nor the updates may touch cameras, texture,
    // mesh or material. The 33 degrees below are a mark that would be overwritten if they did.
    projector->enabled = false;
    upper->fieldOfView = 33;
    const engine::Quaternion before = upper->node().LocalRotation();
    Start();
    projector->ManualUpdate();
    logical->SetRotation(engine::Quaternion::Euler({20, 30, 0}));
    projector->ManualFixedUpdate();
    EXPECT_EQ(projector->GetRenderTexture(), nullptr);
    EXPECT_EQ(projector->GetMesh(), nullptr);
    EXPECT_EQ(upper->targetTexture, nullptr);
    EXPECT_EQ(upper->fieldOfView, 33);
    EXPECT_EQ(upper->rect.height, 1);
    // Compared in local space, because the camera is a child of the logical node and its world
    // rotation follows that node anyway.
    EXPECT_EQ(upper->node().LocalRotation(), before);
    EXPECT_EQ(projector->meshRenderer->sharedMaterial()->name, "Fisheye");
    // The calculation still answers without a set-up, here with 90 degrees and not the 1.252942 of
    // a started projector.
    EXPECT_NEAR(projector->CalcMaxOutputHalfFieldOfViewYRadian(), engine::Mathf::PI / 2, 1e-6f);
}

}  // namespace
