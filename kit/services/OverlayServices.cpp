/*
 * Creates the overlays from templates and forwards the hub's calls to them. The no-connection
 * window and the consent dialog have their own creation calls, while the debug menu and the
 * frame-rate view are made when first shown. The hidden command, level buttons and canvas are
 * instead reached through the service's own references. Calls for an overlay that isn't there do
 * nothing or report false, and the context may be null.
 */
#include "kit/services/OverlayServices.h"

#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Node.h"
#include "engine/scene/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "kit/services/DebugMenuBase.h"
#include "kit/services/FpsView.h"
#include "kit/services/GdprDialog.h"
#include "kit/services/HiddenCommand.h"
#include "kit/services/NoConnectionWindow.h"
#include "kit/services/ServiceContext.h"
#include "kit/services/StoreReview.h"
#include "kit/services/SystemService.h"
#include "kit/services/Vibrator.h"

namespace Orvell::HyperCasual {

using engine::Log;

// Keeps a reference and a pointer, not copies, so the service and the context must outlive this
// object.
OverlayServices::OverlayServices(SystemService& service, const ServiceContext* context)
    : service_(service), context_(context) {}

// Defined here because the header only forward-declares Vibrator, and destroying the unique_ptr
// needs the complete type.
OverlayServices::~OverlayServices() = default;

// Returns null when the resources, the parent or the template is missing, so callers need to check
// only the node.
engine::Node* OverlayServices::InstantiateTemplate(const std::string& path, engine::Node* parent) const {
    engine::Resources* resources = context_ ? context_->resources : nullptr;
    if (!resources || !parent) {
        Log::Error("OverlayServices: cannot create " + path +
                   (parent ? ": no resources" : ": no parent node"));
        return nullptr;
    }
    std::shared_ptr<engine::Template> t =
        resources->Load<engine::Template>(path, engine::Resources::IfMissing::LogError);
    return t ? t->Instantiate(parent) : nullptr;
}

void OverlayServices::InitNoConnectionWindow(engine::Node* parent, float torrelanceSeconds) {
    if (!parent) {
        Log::Error("OverlayServices: no overlay parent for the no-connection window");
        return;
    }
    Orvell::NoConnectionWindow* w =
        Orvell::NoConnectionWindow::Instantiate(parent, context_ ? context_->resources : nullptr);
    noConnectionWindow_ = w;
    // Has to follow creation directly: it sets the tolerance and hides the frame until it is
    // needed.
    if (w) w->ManualStart(torrelanceSeconds);
}

void OverlayServices::UpdateNoConnectionWindow(float deltaTime) {
    if (Orvell::NoConnectionWindow* w = noConnectionWindow_.Get()) w->ManualUpdate(deltaTime);
}

bool OverlayServices::NoConnectionWindowVisible() const {
    Orvell::NoConnectionWindow* w = noConnectionWindow_.Get();
    return w && w->Visible();
}

engine::Routine OverlayServices::CoTryShowNoConnectionWindow() {
    if (Orvell::NoConnectionWindow* w = noConnectionWindow_.Get()) co_await w->CoTryShow();
}

bool OverlayServices::CreateGdprDialog(engine::Node* parent) {
    engine::Node* n = InstantiateTemplate(GdprDialog::kTemplatePath, parent);
    GdprDialog* dialog = n ? n->GetComponentInChildren<GdprDialog>(true) : nullptr;
    // Without the component nothing could reach the new node again, so it is destroyed rather than
    // left under the parent.
    if (n && !dialog) {
        Log::Error(std::string(GdprDialog::kTemplatePath) + " has no GdprDialog component");
        engine::Destroy(n);
    }
    // Also stored when null, so GdprDialogExists agrees with the returned value.
    gdprDialog_ = dialog;
    return dialog != nullptr;
}

engine::Routine OverlayServices::CoShowGdprDialog() {
    GdprDialog* dialog = gdprDialog_.Get();
    if (!dialog) co_return;
    dialog->ShowBlackScreen();
    // Must precede CoShow, which puts the name into the message as its first step. Without a
    // context the placeholder is replaced by an empty name.
    dialog->SetProductName(context_ ? context_->productName : std::string());
    co_await dialog->CoShow();
}

void OverlayServices::DestroyGdprDialog() {
    if (GdprDialog* dialog = gdprDialog_.Get()) engine::Destroy(dialog->GetNode());
    // Clearing the reference makes GdprDialogExists false at once, whenever the engine carries out
    // the destruction.
    gdprDialog_ = nullptr;
}

engine::Routine OverlayServices::CoRequestReview() {
    co_await Orvell::StoreReview::CoRequestReview(context_ ? context_->reviewSdk : nullptr);
}

void OverlayServices::ShowDebugMenu(engine::Node* parent, SystemService& systemService) {
    // The menu is created and started once, then reused. If creation fails, debugMenu_ stays empty
    // and the next call tries again.
    if (!debugMenu_) {
        engine::Node* n = InstantiateTemplate(systemService.debugMenuTemplate, parent);
        Orvell::DebugMenuBase* menu = n ? n->GetComponentInChildren<Orvell::DebugMenuBase>(true) : nullptr;
        if (!menu) return;
        menu->ManualStart(&systemService);
        debugMenu_ = menu;
    }
    debugMenu_->Show();
}

bool OverlayServices::DebugMenuVisible() const {
    Orvell::DebugMenuBase* menu = debugMenu_.Get();
    return menu && menu->Visible();
}

void OverlayServices::SetFpsViewEnabled(bool enabled, engine::Node* parent, SystemService& systemService) {
    // Switching off never creates a view; an existing one is only hidden and is reused by the next
    // switch-on.
    if (!enabled) {
        if (FpsView* view = fpsView_.Get()) view->Hide();
        return;
    }
    if (!fpsView_) {
        engine::Node* n = InstantiateTemplate(FpsView::kTemplatePath, parent);
        fpsView_ = n ? n->GetComponentInChildren<FpsView>(true) : nullptr;
        if (!fpsView_) return;
    }
    fpsView_->Show(&systemService);
}

void OverlayServices::SetHiddenCommandMatch(std::function<void()> onMatch) {
    // Replaces any earlier handler; if the service has no hidden command, the new one is dropped.
    if (Orvell::HiddenCommand* command = service_.hiddenCommand.Get()) command->onMatch = std::move(onMatch);
}

void OverlayServices::HookLevelButtons(std::function<void()> onPrev, std::function<void()> onNext) {
    if (engine::Button* b = service_.prevLevelButton.Get()) b->AddClickListener(std::move(onPrev));
    if (engine::Button* b = service_.nextLevelButton.Get()) b->AddClickListener(std::move(onNext));
}

void OverlayServices::SetCanvasEnabled(bool enabled) {
    if (engine::Canvas* canvas = service_.canvas.Get()) canvas->enabled = enabled;
}

Vibrator& OverlayServices::GetVibrator() const {
    // Created on first use, which can come from the const DeviceHasVibrator, hence the mutable
    // member. The context's SDK pointer is read only at that moment.
    if (!vibrator_) vibrator_ = std::make_unique<Vibrator>(context_ ? context_->vibrationSdk : nullptr);
    return *vibrator_;
}

bool OverlayServices::DeviceHasVibrator() const {
    return GetVibrator().Enabled();
}

void OverlayServices::DeviceVibrateWeak() {
    GetVibrator().VibrateWeak();
}

void OverlayServices::DeviceVibrateStrong() {
    GetVibrator().VibrateStrong();
}

}  // namespace Orvell::HyperCasual
