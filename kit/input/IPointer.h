#pragma once
// Read-only view of one pointer as the player sees it between fixed steps.
#include "engine/core/Vector2.h"

namespace Orvell {

class IPointer {
public:
    virtual ~IPointer() = default;
    virtual engine::Vector2 ScreenPosition() const = 0;
    virtual engine::Vector2 NormalizedScreenPosition() const = 0;
    virtual engine::Vector2 PrevScreenPosition() const = 0;
    virtual engine::Vector2 PrevNormalizedScreenPosition() const = 0;
    // Computed on each read from the two positions.
    virtual engine::Vector2 ScreenPositionDelta() const { return ScreenPosition() - PrevScreenPosition(); }
    virtual engine::Vector2 NormalizedScreenPositionDelta() const {
        return NormalizedScreenPosition() - PrevNormalizedScreenPosition();
    }
    virtual bool Down() const = 0;
};

}  // namespace Orvell
