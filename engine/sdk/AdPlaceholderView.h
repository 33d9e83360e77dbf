#pragma once
// Draws the ad network stand-in's advertisements: a full-screen placeholder with its format, a
// countdown and a close control, and a banner strip at the bottom centre. Built in a scene of its
// own above the game; a tap on the close control, on the advertisement or on the banner goes back
// to the SDK as the person's tap.
#include "engine/scene/Object.h"
#include "engine/sdk/AdNetworkSdk.h"

namespace engine {
class Node;
class Scene;
class SceneManager;
class Text;
class Button;
}  // namespace engine

namespace engine::sdk {

class AdPlaceholderView final : public IAdDisplay {
public:
    // Draw order of the placeholder's canvas: above the game's UI, below the app's own overlays
    // (an emergency control must stay reachable over a stuck advertisement).
    static constexpr int kSortingOrder = 900;

    AdPlaceholderView(SceneManager& scenes, AdNetworkSdk& sdk);
    ~AdPlaceholderView() override;
    AdPlaceholderView(const AdPlaceholderView&) = delete;
    AdPlaceholderView& operator=(const AdPlaceholderView&) = delete;

    void ShowAd(const ShownAd& ad) override;
    void HideAd() override;
    void SetBannerVisible(bool visible) override;

    bool AdVisible() const;
    // The texts as drawn, for tests.
    std::string TitleText() const;
    std::string CountdownText() const;

private:
    SceneManager& scenes_;
    AdNetworkSdk& sdk_;
    Scene* scene_ = nullptr;
    Ref<Node> ad_;
    Ref<Node> banner_;
    Ref<Text> title_;
    Ref<Text> countdown_;
    Ref<Node> close_;
};

}  // namespace engine::sdk
