#pragma once
// The consent dialog: a dimmer and a message with the product name, a privacy-policy button and an
// accept button. While shown it stops game time (when stopTime is set).
#include <string>

#include "engine/loop/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"

namespace Orvell::HyperCasual {

class GdprDialog final : public engine::Component {
    ENGINE_COMPONENT(GdprDialog)
public:
    static constexpr const char* kTemplatePath = "Orvell/Prefabs/GdprDialog";

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;

    void ShowBlackScreen();
    // Ends when the player accepts. The product name replaces "${APP_NAME}" in the message.
    engine::Routine CoShow();
    void SetProductName(std::string name) { productName_ = std::move(name); }
    void OnClickGdprPrivacyPolicy();
    void OnClickGdprAccept();
    bool Accepted() const { return accepted_; }

    bool stopTime = true;
    engine::Ref<engine::Text> messageText;
    engine::Ref<engine::UiImage> blackScreen;
    engine::Ref<engine::Button> acceptButton;
    engine::Ref<engine::Button> privacyPolicyButton;
    std::string privacyPolicyUrl;

private:
    bool accepted_ = false;
    std::string productName_;
};

}  // namespace Orvell::HyperCasual
