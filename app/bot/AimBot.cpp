/*
 * Plays with one simulated finger: each Step picks a target and answers with a press, a drag, a
 * lift or nothing. goal_ is the bot's own estimate of the aim, read from the game at each press
 * and advanced with each drag.
 */
#include "app/bot/AimBot.h"

#include <cmath>

namespace bot {

using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

// The smallest angle to viewAxis wins, then the shorter distance: of two targets at 10 degrees, 5
// and 3 away, the second is chosen. Returns -1 for none.
int ChooseTarget(Vector3 eye, Vector3 viewAxis, std::span<const Vector3> targets) {
    int best = -1;
    float bestAngle = 0, bestDistance = 0;
    for (size_t i = 0; i < targets.size(); ++i) {
        const Vector3 d = targets[i] - eye;
        const float distance = d.Magnitude();
        if (distance <= 0) continue;
        const float angle = Vector3::Angle(viewAxis, d);
        if (best < 0 || angle < bestAngle || (angle == bestAngle && distance < bestDistance)) {
            best = static_cast<int>(i);
            bestAngle = angle;
            bestDistance = distance;
        }
    }
    return best;
}

Finger AimBot::Lift(bool fireOnUp) {
    down_ = false;
    heldFrames_ = 0;
    upFrames_ = fireOnUp ? kReleaseFrames : 0;
    return {FingerAction::Up, finger_};
}

Finger AimBot::Step(const Observation& o) {
    target_ = o.playing ? ChooseTarget(o.eye, o.viewAxis, o.targets) : -1;
    if (target_ < 0 || o.dragFactor == 0) return down_ ? Lift(o.fireOnUp) : Finger{};

    // After a firing lift the finger stays up for kReleaseFrames steps.
    if (!down_ && upFrames_ > 0) {
        --upFrames_;
        return {};
    }
    if (!down_) {
        // A press never turns the aim: start from the centre with a fresh picture of it.
        down_ = true;
        heldFrames_ = 0;
        finger_ = {o.screen.width * 0.5f, o.screen.height * 0.5f};
        goal_ = o.aim;
        return {FingerAction::Down, finger_};
    }
    ++heldFrames_;

    // In the goal's own frame the aim is Forward, so error is the angle still to turn.
    const Vector3 local = Quaternion::Inverse(goal_) * (o.targets[static_cast<size_t>(target_)] - o.eye);
    const float error = Vector3::Angle(Vector3::Forward(), local);
    if (o.fireOnUp && o.lockedOn && o.energyFull && error < kFireTolerance) return Lift(true);
    if (error < kAligned) {
        // Lifting makes the next press read the real aim again.
        if (!o.fireOnUp && heldFrames_ > kResyncFrames) return Lift(false);
        return {};
    }

    const Quaternion full = Quaternion::FromToRotation(Vector3::Forward(), local);
    // With a limit of 3, an error of 12 gives a share of 0.25.
    const float share = error > kMaxTurnPerFrame ? kMaxTurnPerFrame / error : 1.0f;
    const Quaternion turn = Quaternion::SlerpUnclamped(Quaternion::Identity(), full, share);
    const Vector2 next = FingerForTurn(finger_, turn, o.dragFactor, o.screen);
    const float marginX = o.screen.width * (1 - kFingerRoom) * 0.5f;
    const float marginY = o.screen.height * (1 - kFingerRoom) * 0.5f;
    const bool roomy = std::isfinite(next.x) && std::isfinite(next.y) && next.x >= marginX &&
                       next.x <= o.screen.width - marginX && next.y >= marginY &&
                       next.y <= o.screen.height - marginY;
    // No room left to drag: lift, and the next press starts from the centre.
    if (!roomy) return Lift(o.fireOnUp);

    // Keep the picture of the goal to what the game will make of this drag.
    goal_ = goal_ * DragTurn(finger_, next, o.dragFactor, o.screen);
    finger_ = next;
    return {FingerAction::Move, finger_};
}

}  // namespace bot
