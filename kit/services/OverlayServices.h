#pragma once
// The system service's overlays and device services: the no-connection window, the consent dialog,
// the store-review request, the debug menu, the frame-rate view, the hidden tap command, the debug
// level buttons, the overlay canvas and the vibrator. Overlays come from their templates under
// "Orvell/Prefabs/" and are created under the parent node the service passes.
#include <functional>
#include <memory>
#include <string>

#include "engine/scene/Node.h"
#include "engine/scene/Object.h"
#include "kit/services/IOverlayServices.h"

namespace Orvell {
class DebugMenuBase;
class NoConnectionWindow;
}  // namespace Orvell

namespace Orvell::HyperCasual {

class FpsView;
class GdprDialog;
class Vibrator;
struct ServiceContext;

class OverlayServices final : public IOverlayServices {
public:
    OverlayServices(SystemService& service, const ServiceContext* context);
    ~OverlayServices() override;

    void InitNoConnectionWindow(engine::Node* parent, float torrelanceSeconds) override;
    bool HasNoConnectionWindow() const override { return noConnectionWindow_.Get() != nullptr; }
    void UpdateNoConnectionWindow(float deltaTime) override;
    bool NoConnectionWindowVisible() const override;
    engine::Routine CoTryShowNoConnectionWindow() override;

    bool CreateGdprDialog(engine::Node* parent) override;
    bool GdprDialogExists() const override { return gdprDialog_.Get() != nullptr; }
    engine::Routine CoShowGdprDialog() override;
    void DestroyGdprDialog() override;

    engine::Routine CoRequestReview() override;

    void ShowDebugMenu(engine::Node* parent, SystemService& systemService) override;
    bool DebugMenuVisible() const override;
    void SetFpsViewEnabled(bool enabled, engine::Node* parent, SystemService& systemService) override;

    void SetHiddenCommandMatch(std::function<void()> onMatch) override;
    void HookLevelButtons(std::function<void()> onPrev, std::function<void()> onNext) override;
    void SetCanvasEnabled(bool enabled) override;

    bool DeviceHasVibrator() const override;
    void DeviceVibrateWeak() override;
    void DeviceVibrateStrong() override;
    Vibrator& GetVibrator() const;

    Orvell::NoConnectionWindow* GetNoConnectionWindow() const { return noConnectionWindow_.Get(); }
    GdprDialog* GetGdprDialog() const { return gdprDialog_.Get(); }
    Orvell::DebugMenuBase* GetDebugMenu() const { return debugMenu_.Get(); }
    FpsView* GetFpsView() const { return fpsView_.Get(); }

private:
    engine::Node* InstantiateTemplate(const std::string& path, engine::Node* parent) const;

    SystemService& service_;
    const ServiceContext* context_;
    engine::Ref<Orvell::NoConnectionWindow> noConnectionWindow_;
    engine::Ref<GdprDialog> gdprDialog_;
    engine::Ref<Orvell::DebugMenuBase> debugMenu_;
    engine::Ref<FpsView> fpsView_;
    mutable std::unique_ptr<Vibrator> vibrator_;
};

}  // namespace Orvell::HyperCasual
