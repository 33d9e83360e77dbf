#pragma once
// A component the event system asks which objects lie under a pointer. Raycasters with a higher
// sort priority come first; the base priorities are the lowest, so a plain raycaster (such as a
// full-screen input surface) ranks behind the UI's own.
#include <climits>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {

class Camera;
class PointerEventData;
struct RaycastResult;

class BaseRaycaster : public Component {
public:
    // Appends the hits under the pointer, topmost first.
    virtual void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) = 0;
    // The camera that places this raycaster's hits, if any.
    virtual Camera* eventCamera() const { return nullptr; }
    virtual int sortOrderPriority() const { return INT_MIN; }
    virtual int renderOrderPriority() const { return INT_MIN; }
};

}  // namespace engine
