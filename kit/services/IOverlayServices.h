#pragma once
// The overlays and device services the hub drives: the no-connection window, the consent dialog,
// the store-review request, the debug menu, the frame-rate view, the hidden tap command, the debug
// level buttons, the overlay canvas and the device vibrator. Overlays are created under the parent
// node the hub passes. Until the real ones exist, NoOverlayServices stands in (nothing is shown,
// routines end at once, there is no vibrator).
#include <functional>

#include "engine/loop/Routine.h"

namespace engine {
class Node;
}

namespace Orvell::HyperCasual {

class SystemService;

class IOverlayServices {
public:
    virtual ~IOverlayServices() = default;

    // No-connection window.
    virtual void InitNoConnectionWindow(engine::Node* parent, float torrelanceSeconds) = 0;
    virtual bool HasNoConnectionWindow() const = 0;
    virtual void UpdateNoConnectionWindow(float deltaTime) = 0;
    virtual bool NoConnectionWindowVisible() const = 0;
    // Holds the caller while the window is shown.
    virtual engine::Routine CoTryShowNoConnectionWindow() = 0;

    // Consent dialog: false when its template is missing.
    virtual bool CreateGdprDialog(engine::Node* parent) = 0;
    virtual bool GdprDialogExists() const = 0;
    // Shows the dimmer and the dialog; ends when the player accepts.
    virtual engine::Routine CoShowGdprDialog() = 0;
    virtual void DestroyGdprDialog() = 0;

    // Store review; ends in every case.
    virtual engine::Routine CoRequestReview() = 0;

    // Debug menu and frame-rate view, created under parent on first use.
    virtual void ShowDebugMenu(engine::Node* parent, SystemService& systemService) = 0;
    virtual bool DebugMenuVisible() const = 0;
    virtual void SetFpsViewEnabled(bool enabled, engine::Node* parent, SystemService& systemService) = 0;

    virtual void SetHiddenCommandMatch(std::function<void()> onMatch) = 0;
    virtual void HookLevelButtons(std::function<void()> onPrev, std::function<void()> onNext) = 0;
    virtual void SetCanvasEnabled(bool enabled) = 0;

    // The device vibrator.
    virtual bool DeviceHasVibrator() const = 0;
    virtual void DeviceVibrateWeak() = 0;
    virtual void DeviceVibrateStrong() = 0;
};

class NoOverlayServices final : public IOverlayServices {
public:
    void InitNoConnectionWindow(engine::Node*, float) override {}
    bool HasNoConnectionWindow() const override { return false; }
    void UpdateNoConnectionWindow(float) override {}
    bool NoConnectionWindowVisible() const override { return false; }
    engine::Routine CoTryShowNoConnectionWindow() override;
    bool CreateGdprDialog(engine::Node*) override { return false; }
    bool GdprDialogExists() const override { return false; }
    engine::Routine CoShowGdprDialog() override;
    void DestroyGdprDialog() override {}
    engine::Routine CoRequestReview() override;
    void ShowDebugMenu(engine::Node*, SystemService&) override {}
    bool DebugMenuVisible() const override { return false; }
    void SetFpsViewEnabled(bool, engine::Node*, SystemService&) override {}
    void SetHiddenCommandMatch(std::function<void()>) override {}
    void HookLevelButtons(std::function<void()>, std::function<void()>) override {}
    void SetCanvasEnabled(bool) override {}
    bool DeviceHasVibrator() const override { return false; }
    void DeviceVibrateWeak() override {}
    void DeviceVibrateStrong() override {}
};

}  // namespace Orvell::HyperCasual
