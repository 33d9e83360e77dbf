/*
 * Presses, releases and handler positions all go through GetPointer, which creates an entry the
 * first time an id is mentioned; nothing here removes one.
 */
#include "kit/input/PointerState.h"

namespace Orvell {

PointerState::PointerState() {
    pointers_.reserve(4);
}

PointerState::Pointer& PointerState::GetPointer(int32_t pointerId) {
    for (auto& p : pointers_)
        if (p->id == pointerId) return *p;
    return *pointers_.emplace_back(std::make_unique<Pointer>(pointerId));
}

void PointerState::OnDown(int32_t pointerId, engine::Vector2 screenPosition,
                          engine::Vector2 normalizedScreenPosition) {
    GetPointer(pointerId).OnDown(screenPosition, normalizedScreenPosition);
}

void PointerState::OnUp(int32_t pointerId) {
    GetPointer(pointerId).OnUp();
}

// Shifts current positions to previous for each pointer the handler knows, so a pointer without a
// new cast gets a zero delta.
void PointerState::UpdatePositions(const FullScreenInputHandler& handler) {
    for (const auto& p : handler.GetPointers())
        GetPointer(p.Id()).UpdatePosition(p.ScreenPosition(), p.NormalizedScreenPosition());
}

bool PointerState::AnyDown() const {
    for (const auto& p : pointers_)
        if (p->down) return true;
    return false;
}

}  // namespace Orvell
