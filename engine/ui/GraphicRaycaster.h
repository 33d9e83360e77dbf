#pragma once
// Finds the canvas's graphics under a pointer: put it on the canvas's node. Only graphics that are
// raycast targets count, and none below a group that lets touches through.
#include "engine/ui/EventData.h"

namespace engine {

class Canvas;

class GraphicRaycaster final : public BaseRaycaster {
    ENGINE_COMPONENT(GraphicRaycaster)

    void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) override;
    int sortOrderPriority() const override;
    int renderOrderPriority() const override;

private:
    Canvas* GetCanvas() const;
};

}  // namespace engine
