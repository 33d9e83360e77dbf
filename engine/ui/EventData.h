#pragma once
// What the event system tells raycasters and handlers about a pointer.
#include <cstdint>

#include "engine/core/Vector3.h"
#include "engine/scene/Node.h"
#include "engine/ui/BaseRaycaster.h"

namespace engine {

// One object found under a pointer.
struct RaycastResult {
    Ref<Node> node;             // the object hit; handlers are looked for on it and its ancestors
    Ref<BaseRaycaster> module;  // the raycaster that reported it
    float distance = 0;
    float index = 0;    // position in the list the raycaster appended to
    int32_t depth = 0;  // draw order within the raycaster: higher is on top
    int32_t sortingLayer = 0;
    int32_t sortingOrder = 0;
    int32_t sortingGroupId = 0;
    int32_t sortingGroupOrder = 0;
    Vector3 worldPosition;
    Vector3 worldNormal;
    Vector2 screenPosition;
    int32_t displayIndex = 0;

    bool IsValid() const { return static_cast<bool>(node); }
};

class PointerEventData {
public:
    int32_t pointerId = 0;
    Vector2 position;       // pixels, origin bottom-left
    Vector2 delta;          // since the previous event of this pointer
    Vector2 pressPosition;  // where it went down
    bool pressed = false;   // down at this moment
    bool dragging = false;
    bool eligibleForClick = false;
    // Screen size in pixels at the time of this event.
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;

    RaycastResult pointerCurrentRaycast;  // the topmost hit at this event
    RaycastResult pointerPressRaycast;    // the topmost hit when it went down
    Ref<Node> pointerPress;               // the object that took the press (down / up / click)
    Ref<Node> rawPointerPress;            // the object hit at the press, whether it handles it or not
    Ref<Node> pointerDrag;                // the object that receives the drag events
};

}  // namespace engine
