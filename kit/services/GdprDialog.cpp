/*
 * Shows the consent dialog as a routine that polls a flag. Awake connects the buttons, CoShow
 * rewrites the message and waits frame by frame, and the accept click sets accepted_, which ends
 * the wait. The product name must be set before CoShow starts, since the message is filled in only
 * there. The flag is not cleared again, so a second CoShow on an accepted dialog doesn't wait.
 */
#include "kit/services/GdprDialog.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Device.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"

namespace Orvell::HyperCasual {

using engine::Log;

void GdprDialog::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    Visit(v, "stopTime", stopTime);
    Visit(v, "messageText", messageText);
    Visit(v, "blackScreen", blackScreen);
    Visit(v, "acceptButton", acceptButton);
    Visit(v, "privacyPolicyButton", privacyPolicyButton);
    Visit(v, "privacyPolicyUrl", privacyPolicyUrl);
}

void GdprDialog::Awake() {
    if (engine::UiImage* b = blackScreen.Get()) b->enabled = false;
    // The listeners hold a raw this, so each asks the watch before it touches the dialog.
    auto alive = Watch();
    if (engine::Button* b = acceptButton.Get())
        b->AddClickListener([this, alive] {
            if (alive.Alive()) OnClickGdprAccept();
        });
    if (engine::Button* b = privacyPolicyButton.Get())
        b->AddClickListener([this, alive] {
            if (alive.Alive()) OnClickGdprPrivacyPolicy();
        });
}

void GdprDialog::ShowBlackScreen() {
    if (engine::UiImage* b = blackScreen.Get()) b->enabled = true;
}

namespace {
void ReplaceAll(std::string& s, std::string_view what, const std::string& with) {
    // The search resumes behind the inserted text, so a product name that contains the placeholder
    // can't loop forever.
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}
}  // namespace

engine::Routine GdprDialog::CoShow() {
    if (engine::Text* t = messageText.Get()) ReplaceAll(t->text, "${APP_NAME}", productName_);
    float original = engine::Time::timeScale();
    // Restoring a scale of 0 would leave the game frozen after the dialog, so 1 is restored
    // instead.
    if (original == 0) {
        original = 1;
        Log::Error("Original TimeScale is 0. is that OK?");
    }
    if (stopTime) engine::Time::SetTimeScale(0);
    while (!accepted_) co_await engine::NextFrame();
    if (stopTime) engine::Time::SetTimeScale(original);
}

void GdprDialog::OnClickGdprPrivacyPolicy() {
    Log::Info("OnClickGdprPrivacyPolicy");
    engine::Device::OpenURL(privacyPolicyUrl);
}

void GdprDialog::OnClickGdprAccept() {
    Log::Info("OnClickGdprAccept");
    accepted_ = true;
}

}  // namespace Orvell::HyperCasual
