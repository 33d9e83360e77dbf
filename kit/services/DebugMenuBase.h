#pragma once
// The hidden debug menu: versions, resolution, A/B groups, a frame-rate view switch, a debug level
// buttons switch, the mediation debugger, the inspector (when the app has one) and a close button.
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "engine/scene/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace Orvell::HyperCasual {
class SystemService;
}

namespace Orvell {

class DebugMenuBase : public engine::Behaviour {
    ENGINE_COMPONENT(DebugMenuBase)
public:
    static constexpr const char* kTemplatePath = "Orvell/Prefabs/DebugMenu";

    void Fields(engine::FieldVisitor& v) override;
    void Update() override;

    void ManualStart(HyperCasual::SystemService* systemService);
    void Show();
    void Hide();
    bool Visible() const;

    engine::Ref<engine::Node> visibleRoot;
    engine::Ref<engine::Text> versionsText;
    engine::Ref<engine::Text> resolutionText;
    engine::Ref<engine::Text> testGroupText;
    engine::Ref<engine::Toggle> fpsToggle;
    engine::Ref<engine::Toggle> lvMoveToggle;
    engine::Ref<engine::Button> mediationDebuggerButton;
    engine::Ref<engine::Button> closeButton;
    engine::Ref<engine::Button> inspectorButton;

private:
    void RefreshResolutionText();

    HyperCasual::SystemService* systemService_ = nullptr;
};

}  // namespace Orvell
