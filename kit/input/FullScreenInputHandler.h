#pragma once
// A raycaster covering the whole screen: every pointer inside the screen hits the receiver object,
// so touches that no UI control takes reach it as down / drag / up notifications. Its priorities
// are the raycaster base's (the lowest), so controls keep their own touches. Every in-screen cast
// also records the pointer's position, in pixels and divided by the shorter screen side.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/ui/EventData.h"
#include "kit/input/PointerView.h"

namespace Orvell {

class FullScreenInputHandler final : public engine::BaseRaycaster {
    ENGINE_COMPONENT(FullScreenInputHandler)

    class Pointer {
    public:
        explicit Pointer(int32_t id) : id_(id) {}
        void Update(engine::Vector2 screenPosition, engine::Vector2 normalizedScreenPosition) {
            screenPosition_ = screenPosition;
            normalizedScreenPosition_ = normalizedScreenPosition;
        }
        engine::Vector2 ScreenPosition() const { return screenPosition_; }
        engine::Vector2 NormalizedScreenPosition() const { return normalizedScreenPosition_; }
        int32_t Id() const { return id_; }

    private:
        engine::Vector2 screenPosition_;
        engine::Vector2 normalizedScreenPosition_;
        int32_t id_;
    };

    engine::Ref<engine::Camera> attachedCamera;  // places the hit; reported as the event camera
    engine::Ref<engine::Node> receiver;          // named as the hit object of every cast
    float distanceFromCamera = 1;                // world units in front of the camera

    void Fields(engine::FieldVisitor& v) override {
        Component::Fields(v);
        Visit(v, "attachedCamera", attachedCamera);
        Visit(v, "receiver", receiver);
        Visit(v, "distanceFromCamera", distanceFromCamera);
    }

    engine::Camera* eventCamera() const override { return attachedCamera.Get(); }
    void Raycast(const engine::PointerEventData& eventData,
                 std::vector<engine::RaycastResult>& resultAppendList) override;

    // Position of the most recent in-screen cast of any pointer.
    engine::Vector2 ScreenPosition() const { return screenPosition_.value; }
    engine::Vector2 NormalizedScreenPosition() const { return normalizedScreenPosition_.value; }

    // Every pointer ever cast inside the screen, in the order its id was first seen. A view, not a
    // copy: do not keep it across a cast.
    auto GetPointers() const { return PointerView<Pointer, Pointer>(pointers_.value); }

private:
    engine::RuntimeOnly<engine::Vector2> screenPosition_;
    engine::RuntimeOnly<engine::Vector2> normalizedScreenPosition_;
    engine::RuntimeOnly<std::vector<std::unique_ptr<Pointer>>> pointers_;
};

}  // namespace Orvell
