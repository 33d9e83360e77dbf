#include "engine/platform/Pointer.h"

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_touch.h>

#include <algorithm>
#include <cmath>

namespace engine {

PointerInput::PointerInput() {
    // Enough for a frame of busy multi-touch; clearing keeps the capacity, so frames do not allocate.
    events_.reserve(64);
    pointers_.reserve(16);
    fingers_.reserve(16);
}

void PointerInput::BeginFrame() {
    events_.clear();
    std::erase_if(pointers_, [](const PointerInfo& p) { return p.touch && !p.down; });
}

void PointerInput::SetMapping(int windowWidth, int windowHeight, int screenWidth, int screenHeight) {
    windowWidth_ = std::max(windowWidth, 1);
    windowHeight_ = std::max(windowHeight, 1);
    screenWidth_ = std::max(screenWidth, 1);
    screenHeight_ = std::max(screenHeight, 1);
}

Vector2 PointerInput::WindowToScreen(float windowX, float windowY) const {
    // Whole pixels, flipped so that y grows upward: the top row is height - 1, never height.
    // Not clamped: a mouse dragged out of the window reports positions off the screen, which
    // the UI's casts then ignore.
    auto w = static_cast<float>(screenWidth_), h = static_cast<float>(screenHeight_);
    float px = std::floor(windowX * w / static_cast<float>(windowWidth_));
    float rowFromTop = std::floor(windowY * h / static_cast<float>(windowHeight_));
    return {px, h - 1 - rowFromTop};
}

Vector2 PointerInput::NormalizedToScreen(float nx, float ny) const {
    // Touches are on the screen by definition; 1.0 is the far edge, kept on the last pixel.
    auto w = static_cast<float>(screenWidth_), h = static_cast<float>(screenHeight_);
    float px = std::clamp(std::floor(nx * w), 0.0f, w - 1);
    float rowFromTop = std::clamp(std::floor(ny * h), 0.0f, h - 1);
    return {px, h - 1 - rowFromTop};
}

PointerInfo& PointerInput::Upsert(int32_t id, bool touch) {
    for (auto& p : pointers_)
        if (p.pointerId == id) return p;
    pointers_.push_back(PointerInfo{id, {}, false, touch});
    return pointers_.back();
}

const PointerInfo* PointerInput::Find(int32_t pointerId) const {
    for (auto& p : pointers_)
        if (p.pointerId == pointerId) return &p;
    return nullptr;
}

void PointerInput::Emit(int32_t id, PointerPhase phase, Vector2 position) {
    events_.push_back(PointerEvent{id, phase, position});
}

void PointerInput::MouseDown(Vector2 position) {
    auto& p = Upsert(kMouseId, false);
    if (p.down) return;
    p.position = position;
    p.down = true;
    Emit(kMouseId, PointerPhase::Down, position);
}

void PointerInput::MouseMove(Vector2 position) {
    bool known = Find(kMouseId) != nullptr;
    auto& p = Upsert(kMouseId, false);
    if (known && p.position == position) return;
    p.position = position;
    Emit(kMouseId, PointerPhase::Move, position);
}

void PointerInput::MouseUp(Vector2 position) {
    auto& p = Upsert(kMouseId, false);
    if (!p.down) return;
    p.position = position;
    p.down = false;
    Emit(kMouseId, PointerPhase::Up, position);
}

int32_t PointerInput::FingerId(int64_t key) const {
    for (auto& f : fingers_)
        if (f.key == key) return f.id;
    return -2;
}

int32_t PointerInput::TouchDown(int64_t fingerKey, Vector2 position) {
    int32_t id = FingerId(fingerKey);
    if (id < 0) {
        if (fingers_.size() >= static_cast<size_t>(kMaxFingers)) return -2;
        // Smallest id not held by a finger that is down: one pass over at most kMaxFingers.
        uint32_t held = 0;
        for (const Finger& f : fingers_) held |= 1u << f.id;
        id = 0;
        while (held & (1u << id)) ++id;
        fingers_.push_back(Finger{fingerKey, id});
    }
    // A finger that went up earlier this frame may still be listed under this id: reuse its entry.
    auto& p = Upsert(id, true);
    p.position = position;
    p.down = true;
    Emit(id, PointerPhase::Down, position);
    return id;
}

void PointerInput::TouchMove(int64_t fingerKey, Vector2 position) {
    int32_t id = FingerId(fingerKey);
    if (id < 0) return;
    auto& p = Upsert(id, true);
    p.position = position;
    Emit(id, PointerPhase::Move, position);
}

void PointerInput::TouchUp(int64_t fingerKey, Vector2 position) {
    int32_t id = FingerId(fingerKey);
    if (id < 0) return;
    std::erase_if(fingers_, [fingerKey](const Finger& f) { return f.key == fingerKey; });
    auto& p = Upsert(id, true);
    p.position = position;
    p.down = false;
    Emit(id, PointerPhase::Up, position);
}

void PointerInput::HandleSdlEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
            if (e.type == SDL_MOUSEBUTTONDOWN)
                MouseDown(WindowToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            else
                MouseUp(WindowToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            return;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return;
            MouseMove(WindowToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            return;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return;
            // Finger ids are only unique per touch device; fold the device in.
            auto key = static_cast<int64_t>(static_cast<uint64_t>(e.tfinger.fingerId) * 31u +
                                            static_cast<uint64_t>(e.tfinger.touchId));
            Vector2 pos = NormalizedToScreen(e.tfinger.x, e.tfinger.y);
            if (e.type == SDL_FINGERDOWN)
                TouchDown(key, pos);
            else if (e.type == SDL_FINGERMOTION)
                TouchMove(key, pos);
            else
                TouchUp(key, pos);
            return;
        }
        default:
            return;
    }
}

}  // namespace engine
