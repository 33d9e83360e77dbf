// SDL mouse and touch events become pointers in screen pixels with the origin at the lower left;
// fingers get small stable ids; SDL's made-up mouse events for touches do not double them.
#include <SDL2/SDL_events.h>
#include <SDL2/SDL_touch.h>
#include <gtest/gtest.h>

#include "engine/platform/Pointer.h"

namespace engine {
namespace {

// SDL_Event is a union, so the coordinates must go into the member that matches the type: motion
// for moves, button for presses and releases. A which of 0 stands for a real mouse.
SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.which = which;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.which = which;
    }
    return e;
}

// Finger positions are fractions of the window from 0 to 1, with y growing downwards, unlike the
// mouse's window pixels. The default device of 1 passes for a real touch screen.
SDL_Event Finger(Uint32 type, SDL_FingerID finger, float nx, float ny, SDL_TouchID device = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = finger;
    e.tfinger.x = nx;
    e.tfinger.y = ny;
    return e;
}

TEST(PointerInput, WindowPointsBecomeBottomLeftPixels) {
    struct Case {
        int windowW, windowH, screenW, screenH;
        int x, y;
        Vector2 expected;
    };
    const Case cases[] = {
        {100, 50, 100, 50, 0, 0, {0, 49}},    // top-left corner is the top row
        {100, 50, 100, 50, 99, 49, {99, 0}},  // bottom-right corner is row 0
        {100, 50, 100, 50, 10, 20, {10, 29}},
        {200, 100, 100, 50, 50, 10, {25, 44}},   // rendering at half the window size
        {100, 50, 100, 50, 150, -5, {150, 54}},  // dragged out of the window: off the screen, not clamped
    };
    // A point is scaled from window to screen size, then y is flipped as screenH - 1 - y. For the
    // half-size row, x is 50 * 100 / 200 = 25, and y is 10 * 50 / 100 = 5, giving 49 - 5 = 44.
    for (const auto& c : cases) {
        PointerInput in;
        in.SetMapping(c.windowW, c.windowH, c.screenW, c.screenH);
        in.HandleSdlEvent(Mouse(SDL_MOUSEBUTTONDOWN, c.x, c.y));
        // A fatal check, because the lines below index the first event.
        ASSERT_EQ(in.Events().size(), 1u);
        EXPECT_EQ(in.Events()[0].pointerId, PointerInput::kMouseId);
        EXPECT_EQ(in.Events()[0].phase, PointerPhase::Down);
        EXPECT_EQ(in.Events()[0].position, c.expected) << c.x << "," << c.y;
    }
}

TEST(PointerInput, MouseDownDragUpInOrder) {
    PointerInput in;
    in.SetMapping(100, 100, 100, 100);
    // Hovering without a button also makes an event, so the press is at index 1.
    in.HandleSdlEvent(Mouse(SDL_MOUSEMOTION, 10, 10));
    in.HandleSdlEvent(Mouse(SDL_MOUSEBUTTONDOWN, 10, 10));
    in.HandleSdlEvent(Mouse(SDL_MOUSEMOTION, 20, 10));
    in.HandleSdlEvent(Mouse(SDL_MOUSEBUTTONUP, 20, 10));
    ASSERT_EQ(in.Events().size(), 4u);
    EXPECT_EQ(in.Events()[1].phase, PointerPhase::Down);
    EXPECT_EQ(in.Events()[2].phase, PointerPhase::Move);
    EXPECT_EQ(in.Events()[2].position, Vector2(20, 89));
    EXPECT_EQ(in.Events()[3].phase, PointerPhase::Up);
    ASSERT_NE(in.Find(PointerInput::kMouseId), nullptr);
    EXPECT_FALSE(in.Find(PointerInput::kMouseId)->down);
    // Clears the frame's events but not the known pointers.
    in.BeginFrame();
    EXPECT_TRUE(in.Events().empty());
    EXPECT_NE(in.Find(PointerInput::kMouseId), nullptr) << "the mouse stays known while hovering";
}

TEST(PointerInput, TwoFingersAtOnceGetTheirOwnIdsAndFreedIdsAreReused) {
    PointerInput in;
    in.SetMapping(100, 200, 100, 200);
    in.HandleSdlEvent(Finger(SDL_FINGERDOWN, 7001, 0.25f, 0.25f));
    in.HandleSdlEvent(Finger(SDL_FINGERDOWN, 7002, 0.75f, 0.75f));
    ASSERT_EQ(in.Pointers().size(), 2u);
    EXPECT_EQ(in.Pointers()[0].pointerId, 0);
    EXPECT_EQ(in.Pointers()[1].pointerId, 1);
    // x is 0.25 * 100 = 25; y is 0.25 * 200 = 50 from the top, so 199 - 50 = 149.
    EXPECT_EQ(in.Pointers()[0].position, Vector2(25, 149));
    EXPECT_EQ(in.Pointers()[1].position, Vector2(75, 49));
    in.HandleSdlEvent(Finger(SDL_FINGERMOTION, 7002, 1.0f, 1.0f));
    // 1.0 would scale to x 100, one past the last column, so it is held at 99. The mouse gets no
    // such limit.
    EXPECT_EQ(in.Pointers()[1].position, Vector2(99, 0)) << "the far edge of a touch stays on the screen";
    EXPECT_TRUE(in.Pointers()[0].down && in.Pointers()[1].down);

    // Drops the events of the two presses and the first move, so the indexes below start from 0
    // again.
    in.BeginFrame();
    in.HandleSdlEvent(Finger(SDL_FINGERMOTION, 7002, 0.5f, 0.5f));
    in.HandleSdlEvent(Finger(SDL_FINGERUP, 7001, 0.25f, 0.25f));
    ASSERT_EQ(in.Events().size(), 2u);
    EXPECT_EQ(in.Events()[0].pointerId, 1);
    EXPECT_EQ(in.Events()[0].phase, PointerPhase::Move);
    EXPECT_EQ(in.Events()[1].pointerId, 0);
    EXPECT_EQ(in.Events()[1].phase, PointerPhase::Up);

    // The finger lifted in the previous frame has given up id 0 by now, while 7002 still holds 1.
    in.BeginFrame();
    in.HandleSdlEvent(Finger(SDL_FINGERDOWN, 7003, 0.1f, 0.9f));
    EXPECT_EQ(in.Events().back().pointerId, 0) << "a new finger takes the lowest free id";
    // Still two: the lifted finger leaves no entry behind.
    EXPECT_EQ(in.Pointers().size(), 2u);
}

// A phone has ten fingers: touches beyond that are ignored (no id, no event) until one lifts, and the
// lifted finger's id goes to the next touch whichever ids are held around it.
TEST(PointerInput, AnEleventhFingerIsIgnoredUntilOneLifts) {
    PointerInput in;
    for (int64_t key = 100; key < 100 + PointerInput::kMaxFingers; ++key)
        EXPECT_EQ(in.TouchDown(key, {1, 1}), static_cast<int32_t>(key - 100));
    const size_t events = in.Events().size();
    EXPECT_EQ(in.TouchDown(999, {2, 2}), -2);
    in.TouchMove(999, {3, 3});
    EXPECT_EQ(in.Events().size(), events);
    in.TouchUp(104, {1, 1});
    in.BeginFrame();
    EXPECT_EQ(in.TouchDown(999, {2, 2}), 4);
    EXPECT_EQ(in.Pointers().size(), static_cast<size_t>(PointerInput::kMaxFingers));
}

// SDL marks a mouse event made from a touch with SDL_TOUCH_MOUSEID, and a touch made from the
// mouse with SDL_MOUSE_TOUCHID. Either one would repeat input that has already arrived in its real
// form.
TEST(PointerInput, SyntheticMouseFromTouchAndTouchFromMouseAreIgnored) {
    PointerInput in;
    in.SetMapping(100, 100, 100, 100);
    in.HandleSdlEvent(Mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_TOUCH_MOUSEID));
    in.HandleSdlEvent(Mouse(SDL_MOUSEMOTION, 6, 5, SDL_TOUCH_MOUSEID));
    in.HandleSdlEvent(Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f, SDL_MOUSE_TOUCHID));
    EXPECT_TRUE(in.Events().empty());
    EXPECT_TRUE(in.Pointers().empty());
}

}  // namespace
}  // namespace engine
