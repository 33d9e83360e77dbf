#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/platform/Screen.h"

namespace engine {

EventSystem::EventSystem(SceneManager& scenes) : scenes_(scenes) {
    raycasters_.reserve(16);
    hits_.reserve(64);
    pointers_.reserve(8);
}

bool EventSystem::Better(const RaycastResult& a, const RaycastResult& b) {
    const BaseRaycaster* ma = a.module.Get();
    const BaseRaycaster* mb = b.module.Get();
    if (ma != mb && ma && mb) {
        if (ma->sortOrderPriority() != mb->sortOrderPriority())
            return ma->sortOrderPriority() > mb->sortOrderPriority();
        if (ma->renderOrderPriority() != mb->renderOrderPriority())
            return ma->renderOrderPriority() > mb->renderOrderPriority();
    }
    if (a.sortingLayer != b.sortingLayer) return a.sortingLayer > b.sortingLayer;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
    if (ma == mb && a.depth != b.depth) return a.depth > b.depth;
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.index < b.index;
}

void EventSystem::CollectRaycasters() {
    raycasters_.clear();
    std::vector<BaseRaycaster*>& out = raycasters_;
    for (size_t s = 0; s < scenes_.SceneCount(); ++s) {
        Scene* scene = scenes_.GetScene(s);
        for (size_t r = 0; r < scene->RootCount(); ++r)
            scene->Root(r)->GetComponentsInChildren<BaseRaycaster>(out);
    }
    std::erase_if(out, [](BaseRaycaster* r) { return !r->enabled || r->DestroyRequested(); });
}

void EventSystem::RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& results) {
    results.clear();
    CollectRaycasters();
    for (BaseRaycaster* r : raycasters_) r->Raycast(eventData, results);
    // Insertion sort: stable, and unlike std::stable_sort it never allocates; the lists are short.
    for (size_t i = 1; i < results.size(); ++i)
        for (size_t j = i; j > 0 && Better(results[j], results[j - 1]); --j)
            std::swap(results[j], results[j - 1]);
}

const PointerEventData* EventSystem::FindPointer(int32_t pointerId) const {
    for (const auto& p : pointers_)
        if (p->data.pointerId == pointerId) return &p->data;
    return nullptr;
}

EventSystem::Pointer& EventSystem::Get(int32_t id) {
    for (auto& p : pointers_)
        if (p->data.pointerId == id) return *p;
    auto& p = pointers_.emplace_back(std::make_unique<Pointer>());
    p->data.pointerId = id;
    return *p;
}

void EventSystem::Cast(Pointer& p) {
    p.data.screenWidth = screenWidth_;
    p.data.screenHeight = screenHeight_;
    RaycastAll(p.data, hits_);
    p.data.pointerCurrentRaycast = hits_.empty() ? RaycastResult{} : hits_.front();
    p.lastCastFrame = frame_;
}

void EventSystem::Press(Pointer& p) {
    PointerEventData& d = p.data;
    Node* hit = d.pointerCurrentRaycast.node.Get();
    d.pressPosition = d.position;
    d.pointerPressRaycast = d.pointerCurrentRaycast;
    d.eligibleForClick = true;
    d.dragging = false;
    d.rawPointerPress = hit;
    // The press goes to whoever handles down; failing that, whoever handles the click.
    Node* press = GetEventHandler<IPointerDownHandler>(hit);
    if (press)
        ExecuteEvent<IPointerDownHandler>(press, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
    else
        press = GetEventHandler<IPointerClickHandler>(hit);
    d.pointerPress = press;
    d.pointerDrag = GetEventHandler<IDragHandler>(hit);
}

void EventSystem::Drag(Pointer& p) {
    PointerEventData& d = p.data;
    Node* drag = d.pointerDrag.Get();
    if (!drag) return;
    if (!d.dragging) {
        if ((d.position - d.pressPosition).SqrMagnitude() < pixelDragThreshold * pixelDragThreshold) return;
        ExecuteEvent<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
        d.dragging = true;
    }
    // A drag taken by another object ends the press: no click will follow.
    if (Node* press = d.pointerPress.Get(); press && press != drag) {
        ExecuteEvent<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
        d.eligibleForClick = false;
        d.pointerPress = nullptr;
        d.rawPointerPress = nullptr;
    }
    ExecuteEvent<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(d); });
}

void EventSystem::Release(Pointer& p) {
    PointerEventData& d = p.data;
    Node* press = d.pointerPress.Get();
    ExecuteEvent<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    Node* click = GetEventHandler<IPointerClickHandler>(d.pointerCurrentRaycast.node.Get());
    if (press && press == click && d.eligibleForClick)
        ExecuteEvent<IPointerClickHandler>(click, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
    if (d.dragging)
        ExecuteEvent<IEndDragHandler>(d.pointerDrag.Get(), [&](IEndDragHandler& h) { h.OnEndDrag(d); });
    d.dragging = false;
    d.eligibleForClick = false;
    d.pointerPress = nullptr;
    d.rawPointerPress = nullptr;
    d.pointerDrag = nullptr;
}

void EventSystem::Process(std::span<const PointerEvent> events, int screenWidth, int screenHeight) {
    ++frame_;
    screenWidth_ = screenWidth;
    screenHeight_ = screenHeight;
    for (const PointerEvent& e : events) {
        Pointer& p = Get(e.pointerId);
        PointerEventData& d = p.data;
        if (e.phase == PointerPhase::Down && d.pressed) {
            // A down without its up (a lost event): end the old press where it was first.
            d.pressed = false;
            Cast(p);
            Release(p);
        }
        d.delta = e.position - d.position;
        d.position = e.position;
        switch (e.phase) {
            case PointerPhase::Down:
                d.delta = {};
                d.pressed = true;
                Cast(p);
                Press(p);
                break;
            case PointerPhase::Move:
                Cast(p);
                if (d.pressed) Drag(p);
                break;
            case PointerPhase::Up:
                if (!d.pressed) {
                    Cast(p);
                    break;
                }
                d.pressed = false;
                Cast(p);
                Release(p);
                break;
        }
    }
    for (auto& p : pointers_)
        if (p->data.pressed && p->lastCastFrame != frame_) Cast(*p);
}

}  // namespace engine

namespace engine {

void EventSystem::Process(const PointerInput& input) {
    Process(input.Events(), Screen::width(), Screen::height());
}

}  // namespace engine
