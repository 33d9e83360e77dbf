#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app/inspector/Inspector.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "game/flow/Main.h"
#include "game/host/GameHost.h"
#include "kit/rendering/ViewProjector.h"

namespace inspector {

namespace {

// Draws world-space lines over the frame where the level's own image shows them: through the
// wide view's fisheye mapping when the level is drawn that way, else through the screen camera.
struct Projector {
    const Orvell::ViewProjector* wide;  // null: camera draws straight to the screen
    const engine::Camera& camera;
    ImDrawList& list;
    float width, height;
    float farthest;  // radians from forward past which the wide view shows nothing on screen

    static Projector Make(const Orvell::ViewProjector* wide, const engine::Camera& camera, ImDrawList& list) {
        const float w = static_cast<float>(engine::Screen::width()),
                    h = static_cast<float>(engine::Screen::height());
        float farthest = 0;
        if (wide) {
            // The screen's corner, in half heights from the centre, a little beyond.
            const float corner = std::sqrt((w / h) * (w / h) + 1);
            farthest = std::min(wide->RadianPerScreenCoord() * corner * 1.05f, 3.0f);
        }
        return {wide, camera, list, w, h, farthest};
    }

    ImVec2 ToScreen(engine::Vector3 pixels) const { return ImVec2(pixels.x, height - pixels.y); }

    void Line(engine::Vector3 a, engine::Vector3 b, ImU32 colour) const {
        if (wide) {
            WideLine(a, b, colour);
            return;
        }
        // The part of the segment in front of the near plane (depth is affine along a segment).
        const float nearZ = camera.nearClipPlane;
        engine::Vector3 va = camera.WorldToScreenPoint(a), vb = camera.WorldToScreenPoint(b);
        if (va.z < nearZ && vb.z < nearZ) return;
        if (va.z < nearZ || vb.z < nearZ) {
            const float t = (nearZ - va.z) / (vb.z - va.z);
            const engine::Vector3 cut = camera.WorldToScreenPoint(a + (b - a) * t);
            (va.z < nearZ ? va : vb) = cut;
        }
        list.AddLine(ToScreen(va), ToScreen(vb), colour, 1.5f);
    }
    // The fisheye bends straight lines: pieces of a few degrees each follow the curve.
    void WideLine(engine::Vector3 a, engine::Vector3 b, ImU32 colour) const {
        const engine::Vector3 eye = camera.node().Position();
        const engine::Vector3 da = (a - eye).Normalized(), db = (b - eye).Normalized();
        const float turn = std::acos(std::clamp(engine::Vector3::Dot(da, db), -1.0f, 1.0f));
        constexpr float kPiece = 0.035f;  // radians
        const int pieces = std::clamp(static_cast<int>(std::ceil(turn / kPiece)), 1, 48);
        engine::Vector3 prev = wide->WorldToScreenPoint(a);
        for (int i = 1; i <= pieces; ++i) {
            const engine::Vector3 next =
                wide->WorldToScreenPoint(a + (b - a) * (static_cast<float>(i) / static_cast<float>(pieces)));
            // Behind the eye the mapping folds over: such pieces are off the screen anyway.
            if (prev.z < farthest && next.z < farthest)
                list.AddLine(ToScreen(prev), ToScreen(next), colour, 1.5f);
            prev = next;
        }
    }
    // A circle of radius r round centre, in the plane of the two unit axes u and v.
    void Circle(engine::Vector3 centre, engine::Vector3 u, engine::Vector3 v, float r, ImU32 colour) const {
        constexpr int kSegments = 20;
        engine::Vector3 prev = centre + u * r;
        for (int i = 1; i <= kSegments; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / kSegments;
            const engine::Vector3 next = centre + (u * std::cos(a) + v * std::sin(a)) * r;
            Line(prev, next, colour);
            prev = next;
        }
    }
};

void DrawCollider(const Projector& p, const engine::ColliderGeometry& g, ImU32 colour) {
    const engine::Vector3 x = g.rotation * engine::Vector3(1, 0, 0);
    const engine::Vector3 y = g.rotation * engine::Vector3(0, 1, 0);
    const engine::Vector3 z = g.rotation * engine::Vector3(0, 0, 1);
    switch (g.shape) {
        case engine::ColliderShape::Box: {
            const engine::Vector3 h = g.halfExtents;
            auto corner = [&](int i) {
                return g.center + x * ((i & 1) ? h.x : -h.x) + y * ((i & 2) ? h.y : -h.y) +
                       z * ((i & 4) ? h.z : -h.z);
            };
            // Edges join corners that differ in one axis bit.
            for (int i = 0; i < 8; ++i)
                for (int bit = 1; bit < 8; bit <<= 1)
                    if (!(i & bit)) p.Line(corner(i), corner(i | bit), colour);
            break;
        }
        case engine::ColliderShape::Sphere:
            p.Circle(g.center, x, y, g.radius, colour);
            p.Circle(g.center, y, z, g.radius, colour);
            p.Circle(g.center, z, x, g.radius, colour);
            break;
        case engine::ColliderShape::Capsule: {
            const engine::Vector3 axes[3] = {x, y, z};
            const engine::Vector3 a = axes[g.axis], u = axes[(g.axis + 1) % 3], v = axes[(g.axis + 2) % 3];
            const engine::Vector3 top = g.center + a * g.halfSegment, bottom = g.center - a * g.halfSegment;
            p.Circle(top, u, v, g.radius, colour);
            p.Circle(bottom, u, v, g.radius, colour);
            p.Circle(top, u, a, g.radius, colour);
            p.Circle(bottom, u, a, g.radius, colour);
            for (const engine::Vector3& side : {u, v, u * -1.0f, v * -1.0f})
                p.Line(top + side * g.radius, bottom + side * g.radius, colour);
            break;
        }
    }
}

// A unit vector square to axis.
engine::Vector3 Perpendicular(engine::Vector3 axis) {
    const engine::Vector3 other =
        std::fabs(axis.x) < 0.9f ? engine::Vector3(1, 0, 0) : engine::Vector3(0, 1, 0);
    return engine::Vector3::Cross(axis, other).Normalized();
}

// An arc round axis from degrees lo to hi, with spokes at its ends.
void Arc(const Projector& p, engine::Vector3 centre, engine::Vector3 axis, float lo, float hi, float r,
         ImU32 colour) {
    const engine::Vector3 u = Perpendicular(axis), v = engine::Vector3::Cross(axis, u);
    constexpr int kSegments = 16;
    auto at = [&](float deg) {
        const float a = deg * 0.01745329f;
        return centre + (u * std::cos(a) + v * std::sin(a)) * r;
    };
    p.Line(centre, at(lo), colour);
    p.Line(centre, at(hi), colour);
    for (int i = 0; i < kSegments; ++i)
        p.Line(at(lo + (hi - lo) * static_cast<float>(i) / kSegments),
               at(lo + (hi - lo) * static_cast<float>(i + 1) / kSegments), colour);
}

// The joint's anchor and axis, and the range it may turn in.
void DrawJoint(const Projector& p, const engine::Joint& j) {
    const engine::Node& n = j.node();
    const engine::Vector3 anchor = n.TransformPoint(j.anchor);
    const engine::Vector3 axis = (n.Rotation() * j.axis).Normalized();
    constexpr float kSize = 0.12f;
    const ImU32 axisColour = IM_COL32(255, 60, 60, 230), limitColour = IM_COL32(255, 230, 60, 220);
    p.Line(anchor - axis * kSize, anchor + axis * kSize, axisColour);
    if (const auto* hinge = dynamic_cast<const engine::HingeJoint*>(&j)) {
        if (hinge->useLimits) Arc(p, anchor, axis, hinge->limits.min, hinge->limits.max, kSize, limitColour);
    } else if (const auto* ragdoll = dynamic_cast<const engine::CharacterJoint*>(&j)) {
        Arc(p, anchor, axis, ragdoll->lowTwistLimit.limit, ragdoll->highTwistLimit.limit, kSize, limitColour);
        const engine::Vector3 swing = (n.Rotation() * ragdoll->swingAxis).Normalized();
        Arc(p, anchor, swing, -ragdoll->swing1Limit.limit, ragdoll->swing1Limit.limit, kSize * 0.8f,
            IM_COL32(60, 220, 255, 220));
    }
}

// The lock-on's ray (from a little ahead of the eye: from the eye itself it is a single point),
// its last sphere cast's two ends, and the hit.
void DrawLockOn(const Projector& p, const Player::LockOnTrace& t) {
    const ImU32 white = IM_COL32(255, 255, 255, 220), red = IM_COL32(255, 50, 50, 240);
    const engine::Vector3 end = t.castStart + t.direction * t.castLength;
    p.Line(t.origin + t.direction * 0.5f, t.hit ? t.hitPoint : end, white);
    if (t.castRadius > 0) {
        const engine::Vector3 u = Perpendicular(t.direction), v = engine::Vector3::Cross(t.direction, u);
        p.Circle(t.castStart, u, v, t.castRadius, white);
        p.Circle(end, u, v, t.castRadius, white);
    }
    if (t.hit) {
        p.Circle(t.hitPoint, engine::Vector3(1, 0, 0), engine::Vector3(0, 1, 0), 0.1f, red);
        p.Circle(t.hitPoint, engine::Vector3(0, 0, 1), engine::Vector3(0, 1, 0), 0.1f, red);
    }
}

}  // namespace

void Inspector::PhysicsView() {
    if (ImGui::Begin("Physics")) {
        ImGui::Checkbox("colliders", &showColliders_);
        ImGui::SameLine();
        ImGui::Checkbox("triggers", &showTriggers_);
        ImGui::SameLine();
        ImGui::Checkbox("joints", &showJoints_);
        ImGui::Checkbox("contacts", &showContacts_);
        ImGui::SameLine();
        ImGui::Checkbox("lock-on", &showLockOn_);
        ImGui::TextDisabled(
            "awake green, sleeping grey, static blue, triggers and blasts orange; joint axis "
            "red, twist or hinge limits yellow, swing blue; contacts magenta, a line along the "
            "normal by impulse; lock-on ray and last cast white, its hit red");
    }
    ImGui::End();
    if (!showColliders_ && !showTriggers_ && !showJoints_ && !showContacts_ && !showLockOn_) return;
    Main* main = host_.GetMain();
    // The level is drawn by the two wide-view cameras and remapped to the screen; overlays follow
    // that mapping (the upper camera alone sees only half of it, squeezed into its texture).
    const Orvell::ViewProjector* wide = main ? main->viewProjector.Get() : nullptr;
    if (wide && !wide->enabled) wide = nullptr;
    const engine::Camera* camera = main ? main->upperCamera.Get() : nullptr;
    engine::Scene* scene = host_.MainScene();
    if (!camera || !scene) return;
    const Projector p = Projector::Make(wide, *camera, *ImGui::GetBackgroundDrawList());
    const engine::Vector3 eye = camera->node().Position();
    colliders_.clear();
    for (size_t i = 0; i < scene->RootCount(); ++i) {
        scratch_.clear();
        scene->Root(i)->GetComponentsInChildren(scratch_, false);
        colliders_.insert(colliders_.end(), scratch_.begin(), scratch_.end());
    }
    for (const engine::Collider* c : colliders_) {
        if (!c->enabled) continue;
        if (c->isTrigger ? !showTriggers_ : !showColliders_) continue;
        engine::ColliderGeometry g;
        // The camera's own body (the player's) would only streak across the whole screen.
        if (!c->GetWorldGeometry(g) || g.WorldBounds().Contains(eye)) continue;
        const engine::Rigidbody* body = c->attachedRigidbody();
        ImU32 colour = IM_COL32(90, 150, 255, 200);  // static
        if (c->isTrigger)
            colour = IM_COL32(255, 160, 40, 230);
        else if (body)
            colour = body->IsSleeping() ? IM_COL32(150, 150, 150, 180) : IM_COL32(80, 255, 120, 220);
        DrawCollider(p, g, colour);
    }
    if (showJoints_)
        for (size_t i = 0; i < scene->RootCount(); ++i) {
            joints_.clear();
            scene->Root(i)->GetComponentsInChildren(joints_, false);
            for (const engine::Joint* j : joints_)
                if (j->enabled) DrawJoint(p, *j);
        }
    if (showContacts_)
        if (auto* world = scene->GetSystem<engine::PhysicsWorld>()) {
            const int n = world->LastStepContactSamples(contacts_);
            const ImU32 colour = IM_COL32(255, 70, 255, 230);
            for (int i = 0; i < n; ++i) {
                const engine::PhysicsWorld::ContactSample& c = contacts_[static_cast<size_t>(i)];
                constexpr float kDot = 0.02f, kPerImpulse = 0.05f, kLongest = 1.0f;
                p.Line(c.point - engine::Vector3(kDot, 0, 0), c.point + engine::Vector3(kDot, 0, 0), colour);
                p.Line(c.point - engine::Vector3(0, 0, kDot), c.point + engine::Vector3(0, 0, kDot), colour);
                p.Line(c.point, c.point + c.normal * std::min(kLongest, kDot + c.impulse * kPerImpulse),
                       colour);
            }
        }
    Level* level = main->CurrentLevel();
    const Player* player = level ? level->GetPlayer() : nullptr;
    if (showLockOn_ && player && player->LastLockOn().casts > 0) DrawLockOn(p, player->LastLockOn());
}

}  // namespace inspector
