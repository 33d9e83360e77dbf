#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiImage.h"

using namespace engine;

namespace {

// Writes every notification it gets into a shared log: "<name>:<event>#<pointer>".
struct Recorder : Component,
                  IPointerDownHandler,
                  IPointerUpHandler,
                  IPointerClickHandler,
                  IBeginDragHandler,
                  IDragHandler,
                  IEndDragHandler {
    ENGINE_COMPONENT(Recorder)
    std::vector<std::string>* log = nullptr;
    std::string name;
    void Add(const char* what, const PointerEventData& e) {
        log->push_back(name + ":" + what + "#" + std::to_string(e.pointerId));
    }
    void OnPointerDown(PointerEventData& e) override { Add("down", e); }
    void OnPointerUp(PointerEventData& e) override { Add("up", e); }
    void OnPointerClick(PointerEventData& e) override { Add("click", e); }
    void OnBeginDrag(PointerEventData& e) override { Add("begin", e); }
    void OnDrag(PointerEventData& e) override { Add("drag", e); }
    void OnEndDrag(PointerEventData& e) override { Add("end", e); }
};

// Only down and up, like the game's controller on the full-screen surface.
struct DownUpOnly : Component, IPointerDownHandler, IPointerUpHandler {
    ENGINE_COMPONENT(DownUpOnly)
    std::vector<int> downs, ups;
    void OnPointerDown(PointerEventData& e) override { downs.push_back(e.pointerId); }
    void OnPointerUp(PointerEventData& e) override { ups.push_back(e.pointerId); }
};

// Stands for any raycaster at the base's (lowest) priority: everything on screen hits its receiver.
struct EverywhereRaycaster : BaseRaycaster {
    ENGINE_COMPONENT(EverywhereRaycaster)
    Ref<Node> receiver;
    void Raycast(const PointerEventData& /*e*/, std::vector<RaycastResult>& out) override {
        RaycastResult r;
        r.node = receiver.Get();
        r.module = this;
        r.index = static_cast<float>(out.size());
        out.push_back(r);
    }
};

PointerEvent Down(int id, float x, float y) {
    return {id, PointerPhase::Down, {x, y}};
}
PointerEvent Move(int id, float x, float y) {
    return {id, PointerPhase::Move, {x, y}};
}
PointerEvent Up(int id, float x, float y) {
    return {id, PointerPhase::Up, {x, y}};
}

class EventSystemTest : public ::testing::Test {
protected:
    EventSystemTest() {
        Node* surface = scene->CreateNode("Surface");
        background = surface->AddComponent<Recorder>();
        background->log = &log;
        background->name = "bg";
        // Added first, so only the priorities can put the UI in front of it.
        surface->AddComponent<EverywhereRaycaster>()->receiver = surface;

        canvasNode = scene->CreateNode("Canvas");
        canvas = canvasNode->AddComponent<Canvas>();
        canvas->referenceResolution = {1000, 1000};
        canvasNode->AddComponent<GraphicRaycaster>();
    }
    // A 100 x 100 button with its lower-left corner at (x, y) on the 1000 x 1000 screen.
    Button* AddButton(Node* parent, const char* name, float x, float y) {
        Node* n = parent->AddChild(name);
        auto* rt = n->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
        rt->anchoredPosition = {x, y};
        rt->sizeDelta = {100, 100};
        n->AddComponent<UiImage>();
        return n->AddComponent<Button>();
    }
    void Frame(std::vector<PointerEvent> events) { system.Process(events, 1000, 1000); }

    SceneManager manager;
    Scene* scene = manager.CreateScene("Main");
    EventSystem system{manager};
    std::vector<std::string> log;
    Recorder* background;
    Node* canvasNode;
    Canvas* canvas;
};

TEST_F(EventSystemTest, ButtonTakesItsTouchAndATouchBesideItReachesTheSurface) {
    Button* button = AddButton(canvasNode, "Settings", 100, 100);
    Frame({Down(0, 150, 150), Up(0, 150, 150)});
    EXPECT_TRUE(button->Clicked());
    EXPECT_TRUE(log.empty()) << log.front();

    button->ResetClicked();
    Frame({Down(0, 250, 150), Up(0, 250, 150)});
    EXPECT_FALSE(button->Clicked());
    EXPECT_EQ(log, (std::vector<std::string>{"bg:down#0", "bg:up#0", "bg:click#0"}));
}

TEST_F(EventSystemTest, ClickNeedsTheReleaseOnTheSameControl) {
    Button* a = AddButton(canvasNode, "A", 100, 100);
    Button* b = AddButton(canvasNode, "B", 300, 100);
    system.pixelDragThreshold = 1000;  // no drag: only the place of the release matters here
    Frame({Down(0, 150, 150)});
    EXPECT_TRUE(a->IsPressed());
    Frame({Move(0, 350, 150), Up(0, 350, 150)});
    EXPECT_FALSE(a->IsPressed());
    EXPECT_FALSE(a->Clicked());
    EXPECT_FALSE(b->Clicked());
}

TEST_F(EventSystemTest, TopmostGraphicAndHigherCanvasWin) {
    Button* under = AddButton(canvasNode, "Under", 100, 100);
    Button* over = AddButton(canvasNode, "Over", 150, 150);  // later sibling: drawn on top
    Frame({Down(0, 175, 175), Up(0, 175, 175)});
    EXPECT_TRUE(over->Clicked());
    EXPECT_FALSE(under->Clicked());

    // A second canvas sorted above takes it, even though it comes later in the scene.
    Node* popupNode = scene->CreateNode("Popup");
    auto* popup = popupNode->AddComponent<Canvas>();
    popup->referenceResolution = {1000, 1000};
    popup->sortingOrder = 10;
    popupNode->AddComponent<GraphicRaycaster>();
    Button* modal = AddButton(popupNode, "Modal", 170, 170);
    canvas->sortingOrder = 0;
    Frame({Down(0, 175, 175), Up(0, 175, 175)});
    EXPECT_TRUE(modal->Clicked());
    over->ResetClicked();
    popup->sortingOrder = -10;
    modal->ResetClicked();
    Frame({Down(0, 175, 175), Up(0, 175, 175)});
    EXPECT_TRUE(over->Clicked());
    EXPECT_FALSE(modal->Clicked());
}

TEST_F(EventSystemTest, DisabledGroupIgnoresTouches) {
    Node* panel = canvasNode->AddChild("Panel");
    panel->AddComponent<RectTransform>()->anchorMax = {1, 1};
    panel->GetComponent<RectTransform>()->anchorMin = {0, 0};
    panel->GetComponent<RectTransform>()->sizeDelta = {0, 0};
    auto* group = panel->AddComponent<CanvasGroup>();
    Button* button = AddButton(panel, "Buy", 100, 100);

    // Not interactable: the button still covers the spot but ignores the click.
    group->interactable = false;
    Frame({Down(0, 150, 150), Up(0, 150, 150)});
    EXPECT_FALSE(button->Clicked());
    EXPECT_FALSE(button->IsInteractable());
    EXPECT_TRUE(log.empty());

    // Not blocking: the touch goes through to what lies below.
    group->interactable = true;
    group->blocksRaycasts = false;
    Frame({Down(0, 150, 150), Up(0, 150, 150)});
    EXPECT_FALSE(button->Clicked());
    EXPECT_EQ(log, (std::vector<std::string>{"bg:down#0", "bg:up#0", "bg:click#0"}));

    // A disabled group component has no effect; nor do hidden controls take touches.
    group->blocksRaycasts = false;
    group->enabled = false;
    Frame({Down(0, 150, 150), Up(0, 150, 150)});
    EXPECT_TRUE(button->Clicked());
    button->ResetClicked();
    log.clear();
    button->GetComponent<UiImage>()->enabled = false;
    Frame({Down(0, 150, 150), Up(0, 150, 150)});
    EXPECT_FALSE(button->Clicked());
    EXPECT_EQ(log.size(), 3u);
    canvas->enabled = false;
    button->GetComponent<UiImage>()->enabled = true;
    Frame({Down(0, 150, 150), Up(0, 150, 150)});
    EXPECT_FALSE(button->Clicked());
}

TEST_F(EventSystemTest, NonInteractableButtonIgnoresClicksAndPressFromCode) {
    Button* button = AddButton(canvasNode, "Next", 100, 100);
    int calls = 0;
    button->AddClickListener([&] { ++calls; });
    button->interactable = false;
    Frame({Down(0, 150, 150), Up(0, 150, 150)});
    button->Press();
    EXPECT_FALSE(button->Clicked());
    button->interactable = true;
    Frame({Down(0, 150, 150), Up(0, 150, 150)});
    EXPECT_TRUE(button->Clicked());
    EXPECT_EQ(calls, 1);
    // Latched until the owner resets it.
    Frame({});
    EXPECT_TRUE(button->Clicked());
}

TEST_F(EventSystemTest, TwoPointersAtOnceAreTrackedApart) {
    Button* button = AddButton(canvasNode, "Fire", 100, 100);
    Frame({Down(0, 500, 500), Down(1, 150, 150)});
    EXPECT_TRUE(button->IsPressed());
    EXPECT_EQ(log, (std::vector<std::string>{"bg:down#0"}));
    // Finger 0 lifts first: the button stays pressed by finger 1.
    Frame({Up(0, 500, 500)});
    EXPECT_TRUE(button->IsPressed());
    EXPECT_FALSE(button->Clicked());
    Frame({Up(1, 150, 150)});
    EXPECT_TRUE(button->Clicked());
    EXPECT_EQ(log, (std::vector<std::string>{"bg:down#0", "bg:up#0", "bg:click#0"}));

    // Two fingers on the surface: each gets its own down and up.
    log.clear();
    Frame({Down(3, 400, 400), Down(4, 600, 600), Up(4, 600, 600), Up(3, 400, 400)});
    EXPECT_EQ(log, (std::vector<std::string>{"bg:down#3", "bg:down#4", "bg:up#4", "bg:click#4", "bg:up#3",
                                             "bg:click#3"}));
}

TEST_F(EventSystemTest, DragEventsComeInOrderAfterTheThreshold) {
    system.pixelDragThreshold = 10;
    Frame({Down(0, 500, 500)});
    Frame({Move(0, 505, 500)});  // under the threshold: no drag yet
    Frame({Move(0, 520, 500)});
    Frame({Move(0, 540, 500)});
    Frame({Up(0, 540, 500)});
    // The press and the drag are the same object, so the click still follows the release.
    EXPECT_EQ(log, (std::vector<std::string>{"bg:down#0", "bg:begin#0", "bg:drag#0", "bg:drag#0", "bg:up#0",
                                             "bg:click#0", "bg:end#0"}));
    const PointerEventData* p = system.FindPointer(0);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->pressed);
    EXPECT_FALSE(p->dragging);
}

TEST_F(EventSystemTest, DragStartingOnAButtonGoesToTheDragHandlerAboveAndCancelsTheClick) {
    // A carousel (drag handler) holding a button: dragging across the button scrolls instead of clicking.
    Node* carousel = canvasNode->AddChild("Carousel");
    auto* crt = carousel->AddComponent<RectTransform>();
    crt->anchorMin = {0, 0};
    crt->anchorMax = {1, 1};
    crt->sizeDelta = {0, 0};
    auto* rec = carousel->AddComponent<Recorder>();
    rec->log = &log;
    rec->name = "carousel";
    Button* button = AddButton(carousel, "Item", 100, 100);
    Frame({Down(0, 150, 150)});
    EXPECT_TRUE(button->IsPressed());
    Frame({Move(0, 200, 150), Up(0, 200, 150)});
    EXPECT_FALSE(button->IsPressed());
    EXPECT_FALSE(button->Clicked());
    EXPECT_EQ(log, (std::vector<std::string>{"carousel:begin#0", "carousel:drag#0", "carousel:end#0"}));
}

TEST_F(EventSystemTest, ToggleFlipsOnClickAndShowsItsGraphic) {
    Node* n = canvasNode->AddChild("Fps");
    auto* rt = n->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
    rt->sizeDelta = {100, 100};
    n->AddComponent<UiImage>();
    auto* check = n->AddChild("Check")->AddComponent<UiImage>();
    auto* toggle = n->AddComponent<Toggle>();
    toggle->graphic = check;
    std::vector<bool> seen;
    toggle->AddValueChangedListener([&](bool on) { seen.push_back(on); });
    toggle->SetIsOnWithoutNotify(false);
    EXPECT_FALSE(check->enabled);
    Frame({Down(0, 50, 50), Up(0, 50, 50)});
    EXPECT_TRUE(toggle->IsOn());
    EXPECT_TRUE(check->enabled);
    EXPECT_TRUE(toggle->Changed());
    Frame({Down(0, 50, 50), Up(0, 50, 50)});
    EXPECT_FALSE(toggle->IsOn());
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    toggle->ResetChanged();
    toggle->SetIsOnWithoutNotify(true);
    EXPECT_FALSE(toggle->Changed());
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(EventSystemTest, DestroyedPressTargetGetsNothingAndNothingBreaks) {
    Button* button = AddButton(canvasNode, "Gone", 100, 100);
    Frame({Down(0, 150, 150)});
    Destroy(&button->node());
    manager.EndOfFrame();
    Frame({Up(0, 150, 150)});
    // The release lands on the surface, which never saw the press: no up, no click.
    EXPECT_TRUE(log.empty());
}

}  // namespace
