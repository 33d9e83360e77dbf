#pragma once
// Mouse and touch input as pointers: ids, positions in screen pixels (origin lower left, y up),
// and the down / move / up changes of one frame in the order they happened.
//
// Ids: the mouse (left button) is -1; each finger gets the smallest free id from 0 while it is down,
// so two fingers are 0 and 1 and a later touch reuses a freed id.
#include <cstdint>
#include <vector>

#include "engine/core/Vector2.h"

union SDL_Event;

namespace engine {

enum class PointerPhase : uint8_t { Down, Move, Up };

struct PointerEvent {
    int32_t pointerId = 0;
    PointerPhase phase = PointerPhase::Move;
    Vector2 position;  // pixels
};

// A pointer the input knows now: every finger that is down, and the mouse once it has been seen.
struct PointerInfo {
    int32_t pointerId = 0;
    Vector2 position;  // pixels
    bool down = false;
    bool touch = false;
};

class PointerInput {
public:
    static constexpr int32_t kMouseId = -1;
    // Fingers down at once: a phone has ten; a further touch is ignored until one lifts.
    static constexpr int32_t kMaxFingers = 10;

    PointerInput();

    // Starts a new frame: the previous frame's events are dropped, pointers that went up are forgotten.
    void BeginFrame();

    // How window coordinates (points, origin upper left) map to screen pixels. The display keeps this
    // current as the window or the rendering resolution changes.
    void SetMapping(int windowWidth, int windowHeight, int screenWidth, int screenHeight);

    // Translates one SDL mouse or touch event; others are ignored. Mouse events that SDL made up
    // from touches (and the reverse) are ignored so that one finger is one pointer.
    void HandleSdlEvent(const SDL_Event& event);

    // Direct feeds in screen pixels, for the autoplay bot and tests.
    void MouseDown(Vector2 position);
    void MouseMove(Vector2 position);
    void MouseUp(Vector2 position);
    // fingerKey identifies the finger at the source (SDL's finger id); returns the pointer id, or -2
    // when kMaxFingers are already down.
    int32_t TouchDown(int64_t fingerKey, Vector2 position);
    void TouchMove(int64_t fingerKey, Vector2 position);
    void TouchUp(int64_t fingerKey, Vector2 position);

    // This frame's changes in order.
    const std::vector<PointerEvent>& Events() const { return events_; }
    // Current pointers (fingers down and the mouse), in the order they appeared.
    const std::vector<PointerInfo>& Pointers() const { return pointers_; }
    const PointerInfo* Find(int32_t pointerId) const;

    // Window point to screen pixel: x right, y up; inside the window gives [0, width) x [0, height),
    // outside it (a captured drag) gives positions off the screen.
    Vector2 WindowToScreen(float windowX, float windowY) const;
    // Normalised touch position (0..1, origin upper left, as touch devices report) to screen pixel,
    // kept on the screen.
    Vector2 NormalizedToScreen(float nx, float ny) const;

private:
    struct Finger {
        int64_t key;
        int32_t id;
    };
    PointerInfo& Upsert(int32_t id, bool touch);
    void Emit(int32_t id, PointerPhase phase, Vector2 position);
    int32_t FingerId(int64_t key) const;

    std::vector<PointerEvent> events_;
    std::vector<PointerInfo> pointers_;
    std::vector<Finger> fingers_;
    int windowWidth_ = 1, windowHeight_ = 1, screenWidth_ = 1, screenHeight_ = 1;
};

}  // namespace engine
