#pragma once
// The finger geometry of drag aiming, worked backwards. The player turns its aim by the rotation
// between the view directions of a finger's previous and current screen points (equidistant view:
// the angle from the view axis grows linearly with the distance from the screen centre), scaled by
// the drag factor and applied in the aim's own frame. The bot picks the screen point that produces
// the turn it wants.
#include "engine/core/Quaternion.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"

namespace bot {

struct ScreenGeometry {
    float width = 720;     // pixels
    float height = 1280;   // pixels
    float fovYRadian = 1;  // full vertical field of view of the projected output
};

// Unit view direction of a screen point (pixels, origin lower left).
engine::Vector3 ViewFromScreen(engine::Vector2 point, const ScreenGeometry& screen);
// The screen point whose view direction is `view` (any non-zero vector; behind the viewer lies
// farther from the centre than the screen reaches).
engine::Vector2 ScreenFromView(engine::Vector3 view, const ScreenGeometry& screen);

// The turn, in the aim's frame, that a finger moving from `from` to `to` gives with this drag factor.
engine::Quaternion DragTurn(engine::Vector2 from, engine::Vector2 to, float dragFactor,
                            const ScreenGeometry& screen);

// Where the finger at `from` must go for the aim to turn by `turn` (in the aim's frame). Exact when
// the turn's axis is square to the finger's view direction (a finger near the screen centre).
// dragFactor must not be 0.
engine::Vector2 FingerForTurn(engine::Vector2 from, engine::Quaternion turn, float dragFactor,
                              const ScreenGeometry& screen);

}  // namespace bot
