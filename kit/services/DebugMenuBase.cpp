#include "kit/services/DebugMenuBase.h"

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Screen.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "kit/services/ServiceContext.h"
#include "kit/services/SystemService.h"

namespace Orvell {

namespace {
constexpr const char* kEngineVersion = "brawnfire-engine 1";
}

void DebugMenuBase::Fields(engine::FieldVisitor& v) {
    Behaviour::Fields(v);
    Visit(v, "visibleRoot", visibleRoot);
    Visit(v, "versionsText", versionsText);
    Visit(v, "resolutionText", resolutionText);
    Visit(v, "testGroupText", testGroupText);
    Visit(v, "fpsToggle", fpsToggle);
    Visit(v, "lvMoveToggle", lvMoveToggle);
    Visit(v, "mediationDebuggerButton", mediationDebuggerButton);
    Visit(v, "closeButton", closeButton);
    Visit(v, "inspectorButton", inspectorButton);
}

void DebugMenuBase::ManualStart(HyperCasual::SystemService* service) {
    systemService_ = service;
    auto alive = Watch();
    if (engine::Toggle* t = fpsToggle.Get()) {
        t->SetIsOnWithoutNotify(false);
        t->AddValueChangedListener([this, alive](bool on) {
            if (alive.Alive() && systemService_) systemService_->SetEnableFpsView(on);
        });
    }
    if (engine::Toggle* t = lvMoveToggle.Get()) {
        t->SetIsOnWithoutNotify(false);
        t->AddValueChangedListener([this, alive](bool on) {
            if (alive.Alive() && systemService_) systemService_->SetEnableLevelMoveDebug(on);
        });
    }
    if (engine::Button* b = mediationDebuggerButton.Get())
        b->AddClickListener([this, alive] {
            if (!alive.Alive() || !systemService_) return;
            systemService_->ShowMediationDebugger();
            engine::Log::Info("Show MediationDebugger");
        });
    if (engine::Button* b = inspectorButton.Get())
        b->AddClickListener([this, alive] {
            if (!alive.Alive() || !systemService_) return;
            if (!systemService_->RunInspectorCommand())
                engine::Log::Warning("DebugMenu: no inspector in this run");
            Hide();  // out of the panels' way
        });
    if (engine::Button* b = closeButton.Get())
        b->AddClickListener([this, alive] {
            if (alive.Alive()) Hide();
        });
    if (engine::Text* t = testGroupText.Get()) {
        std::string lines;
        for (int slot = 0; slot < 6; ++slot) {
            std::optional<std::string> value = service ? service->GetTestGroupRawValue(slot) : std::nullopt;
            lines += std::to_string(slot) + ": " + value.value_or("") + "\n";
        }
        t->text = lines;
    }
    Hide();
}

void DebugMenuBase::Show() {
    if (engine::Node* root = visibleRoot.Get()) root->SetActive(true);
    if (engine::Text* t = versionsText.Get()) {
        const HyperCasual::ServiceContext* context = systemService_ ? systemService_->Context() : nullptr;
        t->text = "app: " + (context ? context->applicationVersion : std::string()) +
                  "\nbuild: " + std::to_string(systemService_ ? systemService_->BuildVersion() : 0) +
                  "\nengine: " + kEngineVersion;
    }
    RefreshResolutionText();
}

void DebugMenuBase::Hide() {
    if (engine::Node* root = visibleRoot.Get()) root->SetActive(false);
}

bool DebugMenuBase::Visible() const {
    engine::Node* root = visibleRoot.Get();
    return root && root->ActiveSelf();
}

void DebugMenuBase::RefreshResolutionText() {
    engine::Text* t = resolutionText.Get();
    if (!t) return;
    t->text = engine::Format::F(engine::Screen::width(), 0) + " x " +
              engine::Format::F(engine::Screen::height(), 0) +
              " dpi=" + engine::Format::Str(systemService_ ? systemService_->ScreenDpi() : 0.0f);
}

void DebugMenuBase::Update() {
    // At 60 frames a second this is about once every 1.07 s (64 / 60), which picks up a changed
    // screen size without building the text every frame.
    if (Visible() && engine::Time::frameCount() % 64 == 0) RefreshResolutionText();
}

}  // namespace Orvell
