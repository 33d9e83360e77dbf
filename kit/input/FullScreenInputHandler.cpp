/*
 * Answers a raycast with one hit on the receiver for a position inside the screen, and records
 * that position for the pointer that caused it.
 */
#include "kit/input/FullScreenInputHandler.h"

#include <algorithm>

namespace Orvell {

using engine::Vector2;
using engine::Vector3;

void FullScreenInputHandler::Raycast(const engine::PointerEventData& eventData,
                                     std::vector<engine::RaycastResult>& resultAppendList) {
    const float x = eventData.position.x, y = eventData.position.y;
    const int width = eventData.screenWidth, height = eventData.screenHeight;
    // The far edges are excluded, and NaN fails the test as well. Passing it also proves that both
    // screen sides are above zero, which the division below needs.
    if (!(x >= 0 && y >= 0 && x < static_cast<float>(width) && y < static_cast<float>(height))) return;

    engine::RaycastResult hit;
    hit.node = receiver.Get();
    hit.module = this;
    hit.distance = distanceFromCamera;
    hit.index = static_cast<float>(resultAppendList.size());
    Vector3 forward = Vector3::Forward();
    if (const engine::Camera* camera = attachedCamera.Get()) {
        forward = camera->node().Forward();
        hit.worldPosition = camera->node().Position() + forward * distanceFromCamera;
    }
    hit.worldNormal = -forward;
    hit.screenPosition = {x, y};
    resultAppendList.push_back(hit);

    // Dividing both axes by the shorter side keeps their units equal: (960, 540) on 1920 by 1080
    // becomes about (0.89, 0.5).
    const int m = std::min(height, width);
    normalizedScreenPosition_.value = {x / static_cast<float>(m), y / static_cast<float>(m)};
    screenPosition_.value = {x, y};

    auto& list = pointers_.value;
    auto it =
        std::find_if(list.begin(), list.end(), [&](const auto& p) { return p->Id() == eventData.pointerId; });
    if (it == list.end()) {
        list.push_back(std::make_unique<Pointer>(eventData.pointerId));
        // Adding to the vector may move its storage, so the iterator is taken anew.
        it = list.end() - 1;
    }
    (*it)->Update(screenPosition_.value, normalizedScreenPosition_.value);
}

}  // namespace Orvell
