#pragma once
// A tap sequence on a 3 x 3 grid of the screen that opens the debug menu. It sits among the UI's
// raycasters only to see every press; it never reports a hit, so it blocks nothing.
#include <functional>
#include <string>

#include "engine/render/Camera.h"
#include "engine/scene/Object.h"
#include "engine/ui/BaseRaycaster.h"

namespace Orvell {

class HiddenCommand final : public engine::BaseRaycaster {
    ENGINE_COMPONENT(HiddenCommand)
public:
    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;
    void Raycast(const engine::PointerEventData& eventData,
                 std::vector<engine::RaycastResult>& resultAppendList) override;
    engine::Camera* eventCamera() const override { return camera.Get(); }

    // One pointer query: position in pixels from the bottom left, pressed now, screen size.
    void OnPointer(float x, float y, bool pressed, int screenWidth, int screenHeight);
    // The grid digit '1'..'9' of a press, or 0 outside the screen.
    static char CellDigit(float x, float y, int screenWidth, int screenHeight);
    const std::string& Word() const { return word_; }

    engine::Ref<engine::Camera> camera;
    std::string password;  // scene setting; empty switches the command off
    std::function<void()> onMatch;

private:
    std::string word_;
    bool down_ = false;
};

}  // namespace Orvell
