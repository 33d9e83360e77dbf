#pragma once
// The bot's hand: from what it sees each frame (where the player looks, where the live targets are)
// it decides what one finger does: press, drag a little, or lift. It knows nothing of the game's
// classes; the autoplay feeder fills the observation and turns the answer into pointer events.
#include <span>

#include "app/bot/DragAim.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"

namespace bot {

struct Observation {
    bool playing = false;      // there is a live player to steer
    engine::Vector3 eye;       // where the player looks from
    engine::Quaternion aim;    // the player's aim orientation (its forward is the aim axis)
    engine::Vector3 viewAxis;  // the camera's forward: targets are ranked by their angle from it
    std::span<const engine::Vector3> targets;  // aim points of the live targets, in a stable order
    ScreenGeometry screen;
    float dragFactor = 1;     // as the game applies it (negative: reversed drag)
    bool fireOnUp = false;    // manual fire: a shot leaves when the finger lifts
    bool lockedOn = false;    // the player has a target
    bool energyFull = false;  // the cannons are charged
};

enum class FingerAction { None, Down, Move, Up };

struct Finger {
    FingerAction action = FingerAction::None;
    engine::Vector2 position;  // pixels
};

// The live target that appears nearest the view axis (smallest angle seen from the eye; on a tie
// the nearer one, then the first). -1 when there is none.
int ChooseTarget(engine::Vector3 eye, engine::Vector3 viewAxis, std::span<const engine::Vector3> targets);

class AimBot {
public:
    // Largest turn of the aim asked for in one frame, degrees: the body must be able to follow.
    static constexpr float kMaxTurnPerFrame = 4;
    // Closer than this the aim is left alone, degrees.
    static constexpr float kAligned = 0.5f;
    // A manual shot is released once the aim is this close, degrees.
    static constexpr float kFireTolerance = 2;
    // The finger starts over from the centre when it would leave this share of the screen.
    static constexpr float kFingerRoom = 0.8f;
    // Frames a held finger keeps its picture of the aim before it lifts to look again.
    static constexpr int kResyncFrames = 120;
    // Frames the finger stays up after a lift with manual fire, as a tap does: a lift and a press
    // between two fixed steps would never reach the game as a release.
    static constexpr int kReleaseFrames = 3;

    Finger Step(const Observation& o);
    int Target() const { return target_; }
    bool Down() const { return down_; }

private:
    // With manual fire every lift is a shot and stays up for kReleaseFrames.
    Finger Lift(bool fireOnUp);

    bool down_ = false;
    engine::Vector2 finger_;
    // Where the bot believes the player's aim goal is: what it saw at the press plus every drag since.
    engine::Quaternion goal_;
    int heldFrames_ = 0;
    int upFrames_ = 0;  // frames left before the next press
    int target_ = -1;
};

}  // namespace bot
