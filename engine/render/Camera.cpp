/*
 * Turns a camera's settings and its node's pose into matrices, and converts points between world,
 * viewport and target pixels. Nothing is cached, so a changed field, node or target size shows in
 * the next call. Screen conversions go through the viewport ones. The way back to the world is
 * computed from field of view, size and aspect rather than by inverting projectionMatrix, so a
 * change to the projection has to be made in both.
 */
#include "engine/render/Camera.h"

#include <cmath>

#include "engine/core/Mathf.h"
#include "engine/platform/Screen.h"
#include "engine/scene/Node.h"

namespace engine {

void Camera::Fields(FieldVisitor& v) {
    Component::Fields(v);
    Visit(v, "fieldOfView", fieldOfView);
    Visit(v, "nearClipPlane", nearClipPlane);
    Visit(v, "farClipPlane", farClipPlane);
    Visit(v, "orthographic", orthographic);
    Visit(v, "orthographicSize", orthographicSize);
    Visit(v, "depth", depth);
    Visit(v, "cullingMask", cullingMask);
    Visit(v, "clearFlags", clearFlags);
    Visit(v, "backgroundColor", backgroundColor);
    Visit(v, "rect", rect);
}

int Camera::TargetWidth() const {
    return targetTexture ? targetTexture->width() : Screen::width();
}
int Camera::TargetHeight() const {
    return targetTexture ? targetTexture->height() : Screen::height();
}

// Rounds the edges, not the size, so neighbouring viewports share an edge without gap or overlap:
// on a 101 pixel target the left half is 0 to 51 and the right half 51 to 101, 50 wide.
Rect Camera::pixelRect() const {
    auto w = static_cast<float>(TargetWidth()), h = static_cast<float>(TargetHeight());
    float x0 = Mathf::Clamp01(rect.x), y0 = Mathf::Clamp01(rect.y);
    float x1 = Mathf::Clamp01(rect.x + rect.width), y1 = Mathf::Clamp01(rect.y + rect.height);
    return {std::round(x0 * w), std::round(y0 * h), std::round(x1 * w) - std::round(x0 * w),
            std::round(y1 * h) - std::round(y0 * h)};
}

// A set aspect wins; zero or less means derive it. An empty viewport gives 1 to avoid dividing by
// zero.
float Camera::aspect() const {
    if (aspect_ > 0) return aspect_;
    Rect r = pixelRect();
    return r.height > 0 ? r.width / r.height : 1.0f;
}

// The node's scale is left out, so a scaled parent does not stretch the view.
Matrix4x4 Camera::worldToCameraMatrix() const {
    const Node* n = GetNode();
    if (!n) return Matrix4x4::Identity();
    return Matrix4x4::TRS(n->Position(), n->Rotation(), Vector3::One()).Inverse();
}

Matrix4x4 Camera::projectionMatrix() const {
    float a = aspect();
    // Keeps the depth range from being empty or reversed, which would divide by zero or flip
    // depth.
    float n = nearClipPlane, f = farClipPlane > nearClipPlane ? farClipPlane : nearClipPlane + 0.01f;
    if (orthographic)
        return Matrix4x4::Orthographic(-orthographicSize * a, orthographicSize * a, -orthographicSize,
                                       orthographicSize, n, f);
    return Matrix4x4::Perspective(fieldOfView, a, n, f);
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Vector3 local = worldToCameraMatrix().MultiplyPoint3x4(world);
    Matrix4x4 p = projectionMatrix();
    Vector3 clip = p.MultiplyPoint(local);
    // x and y go from -1..1 to 0..1, but z is the camera space distance, not the projected depth;
    // it is negative behind the camera.
    return {clip.x * 0.5f + 0.5f, clip.y * 0.5f + 0.5f, local.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Vector3 v = WorldToViewportPoint(world);
    Rect r = pixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
    Rect r = pixelRect();
    return {r.width > 0 ? (s.x - r.x) / r.width : 0, r.height > 0 ? (s.y - r.y) / r.height : 0, s.z};
}

Ray Camera::ViewportPointToRay(Vector3 v) const {
    const Node* node = GetNode();
    Vector3 pos = node ? node->Position() : Vector3::Zero();
    Quaternion rot = node ? node->Rotation() : Quaternion::Identity();
    float nx = v.x * 2 - 1, ny = v.y * 2 - 1, a = aspect();
    if (orthographic) {
        Vector3 local{nx * orthographicSize * a, ny * orthographicSize, nearClipPlane};
        return Ray(pos + rot * local, rot * Vector3::Forward());
    }
    // With z = 1, scaling the direction by the near distance lands on the near plane. At 90
    // degrees and aspect 2, viewport (0.75, 0.5) gives t = 1 and the direction (1, 0, 1).
    float t = std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
    Vector3 dir{nx * t * a, ny * t, 1};
    return Ray(pos + rot * (dir * nearClipPlane), rot * dir);
}

Ray Camera::ScreenPointToRay(Vector3 s) const {
    return ViewportPointToRay(ScreenToViewportPoint(s));
}

Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
    const Node* node = GetNode();
    Vector3 pos = node ? node->Position() : Vector3::Zero();
    Quaternion rot = node ? node->Rotation() : Quaternion::Identity();
    float nx = v.x * 2 - 1, ny = v.y * 2 - 1, a = aspect();
    if (orthographic) return pos + rot * Vector3{nx * orthographicSize * a, ny * orthographicSize, v.z};
    float t = std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
    // Because the direction has z = 1, v.z is depth along the view axis, matching what
    // WorldToViewportPoint returns. At depth 0 every viewport point gives the camera's position.
    return pos + rot * (Vector3{nx * t * a, ny * t, 1} * v.z);
}

Vector3 Camera::ScreenToWorldPoint(Vector3 s) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(s));
}

}  // namespace engine
