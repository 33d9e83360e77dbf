#pragma once
// Per-pointer state for the player: current and previous positions and whether it is down.
// Positions advance once per fixed step from the full-screen handler's latest casts, so a delta
// is the motion since the previous fixed step.
#include <cstdint>
#include <memory>
#include <vector>

#include "kit/input/FullScreenInputHandler.h"
#include "kit/input/IPointer.h"
#include "kit/input/PointerView.h"

namespace Orvell {

class PointerState {
public:
    PointerState();

    void OnDown(int32_t pointerId, engine::Vector2 screenPosition, engine::Vector2 normalizedScreenPosition);
    void OnUp(int32_t pointerId);
    void UpdatePositions(const FullScreenInputHandler& handler);
    bool AnyDown() const;

    // Every entry, pressed or not, in the order its id was first mentioned.
    auto GetPointers() const { return PointerView<IPointer, Pointer>(pointers_); }

private:
    class Pointer final : public IPointer {
    public:
        explicit Pointer(int32_t id_) : id(id_) {}
        engine::Vector2 ScreenPosition() const override { return screenPosition; }
        engine::Vector2 NormalizedScreenPosition() const override { return normalizedScreenPosition; }
        engine::Vector2 PrevScreenPosition() const override { return prevScreenPosition; }
        engine::Vector2 PrevNormalizedScreenPosition() const override { return prevNormalizedScreenPosition; }
        bool Down() const override { return down; }

        void UpdatePosition(engine::Vector2 screen, engine::Vector2 normalized) {
            prevScreenPosition = screenPosition;
            prevNormalizedScreenPosition = normalizedScreenPosition;
            screenPosition = screen;
            normalizedScreenPosition = normalized;
        }
        void OnDown(engine::Vector2 screen, engine::Vector2 normalized) {
            screenPosition = prevScreenPosition = screen;
            normalizedScreenPosition = prevNormalizedScreenPosition = normalized;
            down = true;
        }
        void OnUp() { down = false; }

        int32_t id;
        engine::Vector2 screenPosition;
        engine::Vector2 normalizedScreenPosition;
        engine::Vector2 prevScreenPosition;
        engine::Vector2 prevNormalizedScreenPosition;
        bool down = false;
    };

    Pointer& GetPointer(int32_t pointerId);

    std::vector<std::unique_ptr<Pointer>> pointers_;
};

}  // namespace Orvell
