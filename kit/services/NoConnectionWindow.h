#pragma once
// Holds the game between levels while the device has been offline for longer than a tolerance:
// a dimmer, a pulsing icon and a message in the system language, faded in and out.
#include <string>

#include "engine/loop/Routine.h"
#include "engine/platform/Device.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "engine/scene/Object.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"

namespace engine {
class Resources;
}  // namespace engine

namespace Orvell {

class NoConnectionWindow final : public engine::Component {
    ENGINE_COMPONENT(NoConnectionWindow)
public:
    static constexpr const char* kTemplatePath = "Orvell/Prefabs/NoConnectionWindow";

    void Fields(engine::FieldVisitor& v) override;

    // The window from its template under parent; null (logged) when the template is missing.
    static NoConnectionWindow* Instantiate(engine::Node* parent, engine::Resources* resources);
    static const char* MessageFor(engine::SystemLanguage language);

    void ManualStart(float torrelanceSeconds);
    void ManualUpdate(float deltaTime);
    engine::Routine CoTryShow();
    bool TryShow();
    void Show();
    void Hide() { animGoal = 0; }
    bool Visible() const;

    float Disconnection() const { return disconnection; }
    float AnimCurrent() const { return animCurrent; }

    engine::Ref<engine::UiImage> blackScreen;
    engine::Ref<engine::UiImage> icon;
    engine::Ref<engine::Node> frameTransform;
    engine::Ref<engine::Text> text;
    float checkInterval = 1;

private:
    void ApplyAnimation();

    float animGoal = 0;
    float animCurrent = 0;
    float disconnection = 0;
    float torrelanceSeconds = 3.4028235e38f;
    float checkTimer = 0;
};

}  // namespace Orvell
