#include "kit/rendering/ViewProjector.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/core/Quaternion.h"
#include "engine/platform/Screen.h"

namespace Orvell {

namespace {
constexpr float kPi = engine::Mathf::PI;

int ScaledSize(float scale, int pixels) {
    // Truncated toward zero, as the texture sizes are compared with it.
    return static_cast<int>(scale * static_cast<float>(pixels));
}
}  // namespace

// The logical, upper and lower camera references are not visited here, because ManualStart
// supplies them at run time.
void ViewProjector::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    Visit(v, "renderScale", renderScale);
    Visit(v, "hdr", hdr);
    Visit(v, "msaa", msaa);
    Visit(v, "meshSizePixel", meshSizePixel);
    Visit(v, "fieldOfViewY", fieldOfViewY);
    Visit(v, "forceOutputFieldOfViewY", forceOutputFieldOfViewY);
    Visit(v, "nearClip", nearClip);
    Visit(v, "farClip", farClip);
    Visit(v, "projectionCamera", projectionCamera);
    Visit(v, "meshRenderer", meshRenderer);
    Visit(v, "meshFilter", meshFilter);
}

void ViewProjector::ManualStart(engine::Node* logicalCamera, engine::Camera* upper, engine::Camera* lower) {
    // A component disabled at this point gets no cameras, mesh, material or texture, so enabling
    // it later has no effect until ManualStart runs again.
    if (!enabled) return;
    logicalCameraTransform = logicalCamera;
    upperCamera = upper;
    lowerCamera = lower;
    // Each camera fills the full width but half the height of the texture, hence the factor 2: a
    // 1080x1920 screen gives 2 * 1080 / 1920 = 1.125.
    const float aspect =
        2.0f * static_cast<float>(engine::Screen::width()) / static_cast<float>(engine::Screen::height());
    for (engine::Camera* cam : {upper, lower}) {
        if (!cam) continue;
        cam->nearClipPlane = nearClip;
        cam->farClipPlane = farClip;
        cam->SetAspect(aspect);
    }
    // The upper camera looks down and fills the lower half of the texture; the lower one the upper half.
    if (upper) upper->rect = engine::Rect(0, 0, 1, 0.5f);
    if (lower) lower->rect = engine::Rect(0, 0.5f, 1, 0.5f);

    mesh.value = CreateMesh(engine::Screen::width(), engine::Screen::height(), meshSizePixel);
    if (engine::MeshFilter* mf = meshFilter.Get()) mf->mesh = mesh.value;
    if (engine::MeshRenderer* mr = meshRenderer.Get()) {
        engine::Material* shared = mr->sharedMaterial();
        // The angles and the texture are written into a copy, so other users of the shared
        // material keep their own values.
        material.value = shared ? std::make_shared<engine::Material>(*shared)
                                : std::make_shared<engine::Material>("fisheye");
        material.value->name = "ViewProjector(Clone)";
        mr->SetSharedMaterial(material.value);
    } else {
        engine::Log::Error("ViewProjector: no meshRenderer to draw the projection with");
        material.value = std::make_shared<engine::Material>("fisheye", "ViewProjector(Clone)");
    }
    // Must come last: it hands the new texture to the cameras and the material set up above.
    SetupRenderTexture();
}

std::shared_ptr<engine::Mesh> ViewProjector::CreateMesh(int width, int height, float cellPixels) {
    // A cell size of 0, negative or NaN would ask for an unbounded grid: one cell per axis then.
    const float cell = cellPixels > 0 ? cellPixels : static_cast<float>(std::max(width, height));
    // Rounded up, so cells are never larger than asked: 1080x1920 with 32-pixel cells gives
    // ceil(33.75) = 34 columns and 60 rows.
    const int columns = std::max(1, static_cast<int>(std::ceil(static_cast<float>(width) / cell)));
    const int rows = std::max(1, static_cast<int>(std::ceil(static_cast<float>(height) / cell)));
    std::vector<engine::Vector3> positions;
    positions.reserve(static_cast<size_t>((rows + 1) * (columns + 1)));
    // Rows run from y = -1 upwards and columns from x = -1 to the right; the triangle indices
    // below rely on this order.
    for (int i = 0; i <= rows; ++i)
        for (int j = 0; j <= columns; ++j)
            positions.emplace_back(2.0f * static_cast<float>(j) / static_cast<float>(columns) - 1,
                                   2.0f * static_cast<float>(i) / static_cast<float>(rows) - 1, 0.0f);
    std::vector<int> triangles;
    triangles.reserve(static_cast<size_t>(6 * rows * columns));
    // A row holds one vertex more than it has cells: with 34 columns, v(1, 0) is 35.
    auto v = [columns](int i, int j) { return i * (columns + 1) + j; };
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            // The two triangles of a cell share the diagonal from v(i, j + 1) to v(i + 1, j) and
            // wind the same way, so both face the same side.
            triangles.insert(triangles.end(), {v(i, j), v(i, j + 1), v(i + 1, j)});
            triangles.insert(triangles.end(), {v(i + 1, j + 1), v(i + 1, j), v(i, j + 1)});
        }
    }
    auto m = std::make_shared<engine::Mesh>("ViewProjectorMesh");
    m->SetVertices(positions);
    m->SetTriangles(triangles);
    m->SetBounds(engine::Bounds({0, 0, 0}, {2, 2, 0}));
    return m;
}

void ViewProjector::SetupRenderTexture() {
    engine::RenderTextureDescriptor d;
    // The size must be computed exactly as in TryUpdateRenderTexture, otherwise the comparison
    // there would fail and rebuild the texture on each update. The lower limit of 1 covers tiny
    // scales that truncate to 0.
    d.width = std::max(1, ScaledSize(renderScale, engine::Screen::width()));
    d.height = std::max(1, ScaledSize(renderScale, engine::Screen::height()));
    d.colorFormat = hdr ? engine::RenderTextureFormat::DefaultHDR : engine::RenderTextureFormat::Default;
    d.depthBufferBits = 24;
    d.msaaSamples = std::max(1, msaa);
    // Mipmaps keep the squeezed edges of the fisheye from shimmering.
    d.useMipMap = true;
    d.autoGenerateMips = true;
    // The cameras and the material are redirected right after this, as they would otherwise go on
    // using the previous texture.
    renderTexture.value = std::make_shared<engine::RenderTexture>(d);
    for (engine::Camera* cam : {upperCamera.Get(), lowerCamera.Get()})
        if (cam) cam->targetTexture = renderTexture.value;
    if (material.value) material.value->SetTexture("_MainTex", renderTexture.value);
    engine::Log::Info("ViewProjector: renderTexture created. " + std::to_string(d.width) + "x" +
                      std::to_string(d.height));
}

void ViewProjector::TryUpdateRenderTexture() {
    const engine::RenderTexture* rt = renderTexture.value.get();
    if (!rt) return;
    const int w = std::max(1, ScaledSize(renderScale, engine::Screen::width()));
    const int h = std::max(1, ScaledSize(renderScale, engine::Screen::height()));
    // Size alone triggers a rebuild; a change of hdr or msaa takes effect with the next rebuild.
    if (rt->width() == w && rt->height() == h) return;
    SetupRenderTexture();
}

void ViewProjector::ManualUpdate() {
    if (!enabled) return;
    TryUpdateRenderTexture();
    for (engine::Camera* cam : {upperCamera.Get(), lowerCamera.Get()})
        if (cam) cam->fieldOfView = fieldOfViewY * 0.5f;
    if (!material.value) return;
    material.value->SetFloat("_RadianPerScreenCoord", RadianPerScreenCoord());
    material.value->SetFloat("_SinFovY_4", std::sin(fieldOfViewY * kPi / 180.0f / 4));
    material.value->SetFloat("_CosFovY_4", std::cos(fieldOfViewY * kPi / 180.0f / 4));
}

void ViewProjector::ManualFixedUpdate() {
    if (!enabled) return;
    const engine::Node* logical = logicalCameraTransform.Get();
    if (!logical) return;
    const engine::Quaternion r = logical->Rotation();
    // Turning about the logical camera's own right axis, in world space, keeps the pitch relative
    // to its view even when it is rolled. At 180 degrees each camera turns 45 degrees, so their
    // 90-degree views meet at the forward axis.
    const engine::Vector3 right = r * engine::Vector3(1, 0, 0);
    if (engine::Camera* upper = upperCamera.Get())
        upper->node().SetRotation(engine::Quaternion::AngleAxis(fieldOfViewY * 0.25f, right) * r);
    if (engine::Camera* lower = lowerCamera.Get())
        lower->node().SetRotation(engine::Quaternion::AngleAxis(-fieldOfViewY * 0.25f, right) * r);
}

float ViewProjector::RadianPerScreenCoord() const {
    return forceOutputFieldOfViewY > 0 ? forceOutputFieldOfViewY * 0.5f * kPi / 180.0f
                                       : CalcMaxOutputHalfFieldOfViewYRadian();
}

engine::Vector3 ViewProjector::WorldToScreenPoint(engine::Vector3 world) const {
    // The view the texture shows: the upper camera's, pitched back up by the quarter angle (it
    // follows the logical camera at each fixed step, so a frame drawn between steps matches it).
    engine::Vector3 eye;
    engine::Quaternion view = engine::Quaternion::Identity();
    if (const engine::Camera* upper = upperCamera.Get()) {
        const engine::Quaternion r = upper->node().Rotation();
        eye = upper->node().Position();
        view = engine::Quaternion::AngleAxis(-fieldOfViewY * 0.25f, r * engine::Vector3(1, 0, 0)) * r;
    } else if (const engine::Node* logical = logicalCameraTransform.Get()) {
        eye = logical->Position();
        view = logical->Rotation();
    }
    engine::Vector3 d = engine::Quaternion::Inverse(view) * (world - eye);
    const float length = d.Magnitude();
    const float w = static_cast<float>(engine::Screen::width()),
                h = static_cast<float>(engine::Screen::height());
    if (length < 1e-6f) return {w * 0.5f, h * 0.5f, 0};
    d = d / length;
    // Azimuthal equidistant, as the fisheye shader maps the grid: the angle from forward grows
    // by RadianPerScreenCoord per half screen height.
    const float theta = std::acos(std::clamp(d.z, -1.0f, 1.0f));
    const float side = std::sqrt(d.x * d.x + d.y * d.y);
    const float reach = theta / RadianPerScreenCoord();  // half screen heights from the centre
    const float px = side > 1e-6f ? reach * d.x / side : 0, py = side > 1e-6f ? reach * d.y / side : 0;
    return {w * 0.5f + px * h * 0.5f, h * 0.5f + py * h * 0.5f, theta};
}

float ViewProjector::CalcMaxOutputHalfFieldOfViewYRadian() const {
    const engine::Camera* upper = upperCamera.Get();
    // Without an upper camera there is no aspect to work with, so half the whole field is used:
    // 180 degrees gives about 1.571 radians.
    if (!upper) return fieldOfViewY * 0.5f * kPi / 180.0f;
    const float a = upper->aspect();
    const float t = std::tan(fieldOfViewY * kPi / 180.0f / 4);
    const float b = std::sqrt(1 / (t * t) + 1);
    // With t as the tangent of a quarter field, the middle row ends at the angle atan(a * t /
    // sqrt(1 + t * t)) from the forward axis, which equals atan(a / b). Since a is twice the
    // screen's aspect, a * 0.5 is the half width measured in half heights. For a = 1.125 and 180
    // degrees: t = 1, b = 1.414, the angle is 0.672, and the result is about 1.19 radians.
    return std::atan(a / b) / (a * 0.5f);
}

}  // namespace Orvell
