#pragma once
// Turns the platform's pointer events into notifications on UI objects. For every event of a frame,
// in order, it asks the raycasters of all loaded scenes what lies under the pointer (each pointer is
// cast before its down and up are delivered), takes the best hit and sends down, up, click and the
// drag events to the handlers found on the hit object or its ancestors. Pointers still pressed that
// had no event in a frame are cast once more at their position.
#include <memory>
#include <span>
#include <vector>

#include "engine/platform/Pointer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/BaseRaycaster.h"
#include "engine/ui/EventHandlers.h"

namespace engine {

class EventSystem {
public:
    explicit EventSystem(SceneManager& scenes);

    // Pixels a pressed pointer must move before a drag begins.
    float pixelDragThreshold = 10;

    void Process(std::span<const PointerEvent> events, int screenWidth, int screenHeight);
    // The frame's events of the platform input, on the current screen.
    void Process(const PointerInput& input);

    // Every hit under the pointer, best first (the first one receives the notifications).
    void RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& results);
    // The state of a pointer seen so far, or null.
    const PointerEventData* FindPointer(int32_t pointerId) const;

    // Ranking of two hits: raycaster priorities, then sorting, draw depth, distance, list order.
    static bool Better(const RaycastResult& a, const RaycastResult& b);

private:
    struct Pointer {
        PointerEventData data;
        int64_t lastCastFrame = -1;
    };
    Pointer& Get(int32_t id);
    void Cast(Pointer& p);
    void Press(Pointer& p);
    void Release(Pointer& p);
    void Drag(Pointer& p);
    void CollectRaycasters();

    SceneManager& scenes_;
    std::vector<std::unique_ptr<Pointer>> pointers_;
    std::vector<BaseRaycaster*> raycasters_;
    std::vector<RaycastResult> hits_;
    int screenWidth_ = 0, screenHeight_ = 0;
    int64_t frame_ = 0;
};

// The nearest of node and its ancestors with an enabled component that handles T, or null.
template <class T>
Node* GetEventHandler(Node* node) {
    for (Node* n = node; n; n = n->Parent()) {
        if (!n->ActiveInHierarchy()) continue;
        for (size_t i = 0; i < n->ComponentCount(); ++i) {
            Component* c = n->ComponentAt(i);
            if (c->enabled && !c->DestroyRequested() && dynamic_cast<T*>(c)) return n;
        }
    }
    return nullptr;
}

// Calls every enabled handler of T on the node; true when there was one.
template <class T, class Call>
bool ExecuteEvent(Node* node, Call&& call) {
    if (!node || !node->ActiveInHierarchy()) return false;
    bool any = false;
    for (size_t i = 0; i < node->ComponentCount(); ++i) {  // handlers may add components
        Component* c = node->ComponentAt(i);
        if (!c->enabled || c->DestroyRequested()) continue;
        if (auto* h = dynamic_cast<T*>(c)) {
            call(*h);
            any = true;
        }
    }
    return any;
}

}  // namespace engine
