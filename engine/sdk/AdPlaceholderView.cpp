/*
 * Builds one canvas with two hidden branches, a banner strip and a full-screen advertisement, then
 * registers itself as the SDK's display. From then on control runs both ways: the SDK pushes state
 * in through the display methods, which switch the branches on or off and rewrite the texts, and
 * the button listeners send taps back to the SDK. Nodes and texts are reached through Ref handles
 * that are checked for null before use.
 */
#include "engine/sdk/AdPlaceholderView.h"

#include <cmath>
#include <string>

#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"

namespace engine::sdk {

namespace {

RectTransform* Place(Node* n, Vector2 anchorMin, Vector2 anchorMax, Vector2 position, Vector2 size) {
    auto* rt = n->AddComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return rt;
}

// Stretches over the whole parent (anchors at opposite corners, no extra size) and takes no
// raycasts, so a tap on the words lands on the button beneath them.
Text* Label(Scene* scene, Node* parent, const char* name, const std::string& text, float size, Color color) {
    Node* n = scene->CreateNode(name, parent);
    Place(n, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto* t = n->AddComponent<Text>();
    t->text = text;
    t->fontSize = size;
    t->color = color;
    t->raycastTarget = false;
    return t;
}

}  // namespace

AdPlaceholderView::AdPlaceholderView(SceneManager& scenes, AdNetworkSdk& sdk) : scenes_(scenes), sdk_(sdk) {
    scene_ = scenes_.CreateScene("AdNetworkStandIn");
    Node* root = scene_->CreateNode("AdCanvas");
    auto* canvas = root->AddComponent<Canvas>();
    canvas->sortingOrder = kSortingOrder;
    canvas->referenceResolution = {1080, 1920};
    root->AddComponent<GraphicRaycaster>();

    Node* banner = scene_->CreateNode("Banner", root);
    // Anchored to the bottom centre; y 75 is half the height of 150, so with a centred pivot the
    // strip spans 0 to 150 and rests on the screen edge.
    Place(banner, {0.5f, 0}, {0.5f, 0}, {0, 75}, {1000, 150});
    auto* bannerImage = banner->AddComponent<UiImage>();
    bannerImage->color = Color(0.75f, 0.75f, 0.75f, 0.75f);
    auto* bannerButton = banner->AddComponent<Button>();
    bannerButton->AddClickListener([this] { sdk_.PressBanner(); });
    Label(scene_, banner, "Text", "Banner advertisement (stand-in)", 44, Color(0.1f, 0.1f, 0.1f, 1));
    banner->SetActive(false);
    banner_ = banner;

    Node* ad = scene_->CreateNode("Advertisement", root);
    Place(ad, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto* background = ad->AddComponent<UiImage>();
    background->color = Color(0.12f, 0.1f, 0.22f, 1);
    auto* adButton = ad->AddComponent<Button>();
    adButton->AddClickListener([this] { sdk_.PressAd(); });

    Node* card = scene_->CreateNode("Card", ad);
    Place(card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 80}, {860, 640});
    auto* cardImage = card->AddComponent<UiImage>();
    cardImage->color = Color(0.95f, 0.75f, 0.2f, 1);
    // A tap on the card has to fall through to the full-screen background, whose button reports it
    // as a tap on the advertisement.
    cardImage->raycastTarget = false;
    title_ = Label(scene_, card, "Title", "", 56, Color(0.1f, 0.08f, 0.2f, 1));

    Node* countdown = scene_->CreateNode("Countdown", ad);
    Place(countdown, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -380}, {900, 120});
    countdown_ = Label(scene_, countdown, "Text", "", 56, Color::White());

    Node* close = scene_->CreateNode("Close", ad);
    Place(close, {1, 1}, {1, 1}, {-110, -160}, {140, 140});
    auto* closeImage = close->AddComponent<UiImage>();
    closeImage->color = Color(1, 1, 1, 0.9f);
    auto* closeButton = close->AddComponent<Button>();
    closeButton->AddClickListener([this] { sdk_.PressClose(); });
    Label(scene_, close, "X", "X", 80, Color(0.1f, 0.08f, 0.2f, 1));
    close_ = close;
    ad->SetActive(false);
    ad_ = ad;

    AwakeTree(*root);
    // Attached last, when both branches and all handles are set, because the SDK may call the
    // display methods from here on.
    sdk_.AttachDisplay(this);
}

AdPlaceholderView::~AdPlaceholderView() {
    // Detaches so that the SDK does not go on calling a view that no longer exists.
    sdk_.AttachDisplay(nullptr);
}

void AdPlaceholderView::ShowAd(const ShownAd& ad) {
    if (Node* n = ad_.Get()) n->SetActive(true);
    bool rewarded = ad.format == AdFormat::Rewarded;
    if (Text* t = title_.Get())
        t->text =
            std::string(rewarded ? "Rewarded" : "Interstitial") + " advertisement\n(ad network stand-in)";
    // Rounds up so the count shows 0 only when the time is over: length 5 and elapsed 3.2 leave
    // 1.8, shown as 2. Elapsed time beyond the length is held at 0 instead of going negative.
    int left = static_cast<int>(std::ceil(std::max(0.0f, ad.length - ad.elapsed)));
    std::string line;
    // A rewarded advertisement words its line by rewardEarned, an interstitial by closeable; the
    // close control below follows closeable for both.
    if (rewarded)
        line = ad.rewardEarned ? "Reward earned - close to continue"
                               : "Reward in " + std::to_string(left) + " s";
    else
        line = ad.closeable ? "Close to continue" : "Close in " + std::to_string(left) + " s";
    if (Text* t = countdown_.Get()) t->text = line;
    if (Node* c = close_.Get()) c->SetActive(ad.closeable);
}

void AdPlaceholderView::HideAd() {
    // The texts stay as they are, so TitleText and CountdownText still return the last ones after
    // hiding.
    if (Node* n = ad_.Get()) n->SetActive(false);
}

void AdPlaceholderView::SetBannerVisible(bool visible) {
    if (Node* n = banner_.Get()) n->SetActive(visible);
}

bool AdPlaceholderView::AdVisible() const {
    Node* n = ad_.Get();
    return n && n->ActiveSelf();
}

std::string AdPlaceholderView::TitleText() const {
    Text* t = title_.Get();
    return t ? t->text : std::string();
}

std::string AdPlaceholderView::CountdownText() const {
    Text* t = countdown_.Get();
    return t ? t->text : std::string();
}

}  // namespace engine::sdk
