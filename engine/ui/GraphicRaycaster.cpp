/*
 * Turns a pointer position into hit results for the root overlay canvas on the same node. A
 * raycast first brings the canvas layout up to date for the event's screen size, then walks its
 * elements from last to first and appends a result for each hit, so they come out topmost first.
 */
#include "engine/ui/GraphicRaycaster.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace engine {

Canvas* GraphicRaycaster::GetCanvas() const {
    return GetNode() ? node().GetComponent<Canvas>() : nullptr;
}

int GraphicRaycaster::sortOrderPriority() const {
    const Canvas* c = GetCanvas();
    return c && c->renderMode == Canvas::RenderMode::ScreenSpaceOverlay ? c->sortingOrder
                                                                        : BaseRaycaster::sortOrderPriority();
}

int GraphicRaycaster::renderOrderPriority() const {
    return sortOrderPriority();
}

void GraphicRaycaster::Raycast(const PointerEventData& eventData,
                               std::vector<RaycastResult>& resultAppendList) {
    Canvas* canvas = GetCanvas();
    if (!canvas || !canvas->enabled || !canvas->IsRootCanvas() ||
        canvas->renderMode != Canvas::RenderMode::ScreenSpaceOverlay)
        return;
    // Must come before Rebuild, so that the layout tested below fits this screen; an event without
    // a size leaves the canvas's own size in place.
    if (eventData.screenWidth > 0 && eventData.screenHeight > 0)
        canvas->SetScreenSize(
            {static_cast<float>(eventData.screenWidth), static_cast<float>(eventData.screenHeight)});
    canvas->Rebuild();
    const auto& elements = canvas->Elements();
    for (size_t i = elements.size(); i-- > 0;) {  // topmost first
        const CanvasElement& e = elements[i];
        if (!e.graphic->raycastTarget || !e.blocksRaycasts) continue;
        if (!e.graphic->HitTest(eventData.position, e.layout)) continue;
        RaycastResult r;
        r.node = e.graphic->GetNode();
        r.module = this;
        // Counts the hits already in the list, including those present before this call.
        r.index = static_cast<float>(resultAppendList.size());
        r.depth = e.depth;
        r.sortingOrder = canvas->sortingOrder;
        r.screenPosition = eventData.position;
        r.worldNormal = Vector3::Back();
        resultAppendList.push_back(r);
    }
}

}  // namespace engine
