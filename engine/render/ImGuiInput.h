#pragma once
// Feeds the window's mouse, touch and keyboard events to the immediate-mode toolkit, and opens or
// closes it with F1 or backquote. A press that lands on one of its windows belongs to it until
// released: the display's pointers (and so the game) never see that drag.
#include <cstdint>

#include "engine/platform/Display.h"

namespace engine {

class ImGuiInput final : public EventTap {
public:
    // Taps the display's events while it lives (the toolkit's context must be current).
    explicit ImGuiInput(Display& display);
    ~ImGuiInput() override;
    ImGuiInput(const ImGuiInput&) = delete;
    ImGuiInput& operator=(const ImGuiInput&) = delete;

    bool Open() const { return open_; }
    void SetOpen(bool open) { open_ = open; }
    // True while a press on a panel is held.
    bool Captured() const { return captured_; }

    bool OnEvent(const SDL_Event& event) override;

    // A point in screen pixels from the upper left lies on a window of the toolkit.
    static bool OverWindow(float x, float y);

private:
    // Screen pixels from the upper left.
    void MouseAt(float x, float y);
    bool Press(bool down);

    Display& display_;
    bool open_ = false;
    bool captured_ = false;
    int64_t finger_ = -1;  // the finger that drives the toolkit's mouse, -1 none
};

}  // namespace engine
