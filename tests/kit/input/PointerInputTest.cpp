#include <gtest/gtest.h>

#include <vector>

#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/UiImage.h"
#include "kit/input/FullScreenInputHandler.h"
#include "kit/input/PointerState.h"
#include "tests/support/MathExpect.h"

using namespace engine;
using Orvell::FullScreenInputHandler;
using Orvell::PointerState;

namespace {

// The screen size travels inside the event, so each cast can use a different one without a real
// window.
PointerEventData Cast(int id, float x, float y, int w, int h) {
    PointerEventData e;
    e.pointerId = id;
    e.position = {x, y};
    e.screenWidth = w;
    e.screenHeight = h;
    return e;
}

// Each test gets a fresh fixture. The initializers of manager and scene run before the constructor
// body, which needs scene to create its nodes.
class HandlerTest : public ::testing::Test {
protected:
    HandlerTest() {
        Node* camNode = scene->CreateNode("Camera");
        camNode->SetPosition({1, 2, -10});
        camNode->SetRotation(Quaternion::AngleAxis(90, Vector3::Up()));  // looking along +X
        camera = camNode->AddComponent<Camera>();
        receiver = scene->CreateNode("Main");
        handler = scene->CreateNode("Input")->AddComponent<FullScreenInputHandler>();
        handler->attachedCamera = camera;
        handler->receiver = receiver;
        // Five units along +X from the camera at (1, 2, -10) is (6, 2, -10), the world position a
        // hit reports.
        handler->distanceFromCamera = 5;
    }
    size_t PointerCount() const {
        size_t n = 0;
        // The comparison holds for the ids these tests cast, so each entry adds one.
        for (const auto& p : handler->GetPointers()) n += p.Id() >= -1000;
        return n;
    }

    SceneManager manager;
    Scene* scene = manager.CreateScene("Main");
    Camera* camera;
    Node* receiver;
    FullScreenInputHandler* handler;
};

TEST_F(HandlerTest, CastInsideTheScreenReportsOneHitOnTheReceiver) {
    std::vector<RaycastResult> hits(2);  // two hits already in the list
    handler->Raycast(Cast(3, 100, 50, 1080, 1920), hits);
    ASSERT_EQ(hits.size(), 3u);
    const RaycastResult& h = hits[2];
    EXPECT_EQ(h.node.Get(), receiver);
    EXPECT_EQ(h.module.Get(), handler);
    EXPECT_FLOAT_EQ(h.distance, 5);
    EXPECT_FLOAT_EQ(h.index, 2);
    EXPECT_EQ(h.depth, 0);
    EXPECT_EQ(h.sortingOrder, 0);
    EXPECT_NEAR_V(h.worldPosition, {6, 2, -10}, 1e-4f);
    EXPECT_NEAR_V(h.worldNormal, {-1, 0, 0}, 1e-4f);
    EXPECT_NEAR_V(h.screenPosition, {100, 50}, 1e-4f);
    EXPECT_EQ(handler->eventCamera(), camera);
    // It keeps the base's lowest priorities, so UI raycasters rank in front of it.
    EXPECT_EQ(handler->sortOrderPriority(), INT_MIN);
    EXPECT_EQ(handler->renderOrderPriority(), INT_MIN);
}

TEST_F(HandlerTest, CastsOutsideTheScreenChangeNothing) {
    std::vector<RaycastResult> hits;
    handler->Raycast(Cast(0, 10, 20, 100, 200), hits);
    ASSERT_EQ(hits.size(), 1u);
    struct Case {
        float x, y;
    } outside[] = {{-0.5f, 20}, {10, -1}, {100, 20}, {10, 200}, {100, 200}, {-1, -1}};
    for (const auto& c : outside) {
        handler->Raycast(Cast(7, c.x, c.y, 100, 200), hits);
        EXPECT_EQ(hits.size(), 1u) << c.x << "," << c.y;
        EXPECT_NEAR_V(handler->ScreenPosition(), {10, 20}, 1e-4f);
        EXPECT_NEAR_V(handler->NormalizedScreenPosition(), {0.1f, 0.2f}, 1e-4f);
        EXPECT_EQ(PointerCount(), 1u);
    }
    // The lower-left corner itself is inside; the far edges are not.
    handler->Raycast(Cast(7, 0, 0, 100, 200), hits);
    EXPECT_EQ(hits.size(), 2u);
    handler->Raycast(Cast(7, 99.9f, 199.9f, 100, 200), hits);
    EXPECT_EQ(hits.size(), 3u);
}

TEST_F(HandlerTest, NormalizesByTheShorterSide) {
    struct Case {
        int w, h;
        Vector2 p, expected;
    } cases[] = {
        {1080, 1920, {540, 960}, {0.5f, 0.888889f}},
        {1920, 1080, {960, 540}, {0.888889f, 0.5f}},
        {1080, 1920, {1079, 0}, {0.999074f, 0}},
    };
    std::vector<RaycastResult> hits;
    for (const auto& c : cases) {
        handler->Raycast(Cast(0, c.p.x, c.p.y, c.w, c.h), hits);
        EXPECT_NEAR_V(handler->NormalizedScreenPosition(), c.expected, 1e-4f, "handler");
        EXPECT_NEAR_V(handler->ScreenPosition(), c.p, 1e-4f, "handler pixels");
        const auto& first = *handler->GetPointers().begin();
        EXPECT_NEAR_V(first.NormalizedScreenPosition(), c.expected, 1e-4f, "pointer");
    }
}

TEST_F(HandlerTest, PointersKeepTheOrderOfTheirFirstCast) {
    std::vector<RaycastResult> hits;
    handler->Raycast(Cast(5, 1, 1, 100, 100), hits);
    handler->Raycast(Cast(2, 2, 2, 100, 100), hits);
    handler->Raycast(Cast(5, 3, 3, 100, 100), hits);
    std::vector<int> ids;
    std::vector<float> xs;
    for (const auto& p : handler->GetPointers()) {
        ids.push_back(p.Id());
        xs.push_back(p.ScreenPosition().x);
    }
    EXPECT_EQ(ids, (std::vector<int>{5, 2}));
    EXPECT_EQ(xs, (std::vector<float>{3, 2}));
    // The handler's own position is that of the latest cast, whichever pointer it was.
    EXPECT_NEAR_V(handler->ScreenPosition(), {3, 3}, 1e-4f);
}

TEST(PointerStateTest, EmptyAndUpOnlyStates) {
    PointerState state;
    EXPECT_FALSE(state.AnyDown());
    EXPECT_TRUE(state.GetPointers().empty());
    // An up for an id never seen before still creates an entry, one that is not down.
    state.OnUp(4);
    ASSERT_EQ(std::ranges::distance(state.GetPointers()), 1);
    EXPECT_FALSE((*state.GetPointers().begin()).Down());
    EXPECT_FALSE(state.AnyDown());
}

TEST_F(HandlerTest, DeltaIsTheMotionBetweenFixedSteps) {
    PointerState state;
    std::vector<RaycastResult> hits;
    state.OnDown(0, {100, 200}, {0.1f, 0.2f});
    const Orvell::IPointer& p = *state.GetPointers().begin();
    EXPECT_NEAR_V(p.ScreenPositionDelta(), {0, 0}, 1e-4f, "right after down");
    handler->Raycast(Cast(0, 110, 200, 1000, 2000), hits);
    state.UpdatePositions(*handler);
    EXPECT_NEAR_V(p.ScreenPositionDelta(), {10, 0}, 1e-4f, "after one step");
    EXPECT_NEAR_V(p.NormalizedScreenPositionDelta(), {0.01f, 0}, 1e-4f, "normalized");
    EXPECT_NEAR_V(p.PrevScreenPosition(), {100, 200}, 1e-4f);
    // A second fixed step in the same frame sees no new cast.
    state.UpdatePositions(*handler);
    EXPECT_NEAR_V(p.ScreenPositionDelta(), {0, 0}, 1e-4f, "second step");
    // Up keeps the last positions readable.
    state.OnUp(0);
    EXPECT_FALSE(p.Down());
    EXPECT_NEAR_V(p.ScreenPosition(), {110, 200}, 1e-4f);
    EXPECT_NEAR_V(p.NormalizedScreenPosition(), {0.11f, 0.2f}, 1e-4f);
}

TEST_F(HandlerTest, TwoFingersStayDownUntilBothAreUp) {
    PointerState state;
    state.OnDown(0, {10, 10}, {0.01f, 0.01f});
    state.OnDown(1, {500, 500}, {0.5f, 0.5f});
    ASSERT_EQ(std::ranges::distance(state.GetPointers()), 2);
    std::vector<int> downs;
    for (const auto& p : state.GetPointers()) downs.push_back(p.Down());
    EXPECT_EQ(downs, (std::vector<int>{1, 1}));
    // Lifting one finger must not clear the down state of the other.
    state.OnUp(1);
    EXPECT_TRUE(state.AnyDown());
    state.OnUp(0);
    EXPECT_FALSE(state.AnyDown());
    // A reused id reuses its entry; an update creates entries for ids first seen by the handler.
    state.OnDown(1, {7, 7}, {0.007f, 0.007f});
    EXPECT_EQ(std::ranges::distance(state.GetPointers()), 2);
    std::vector<RaycastResult> hits;
    handler->Raycast(Cast(9, 1, 1, 1000, 1000), hits);
    state.UpdatePositions(*handler);
    EXPECT_EQ(std::ranges::distance(state.GetPointers()), 3);
    // Position 2 is the new entry for id 9, behind ids 0 and 1. A cast supplies a position but
    // does not put the pointer down.
    EXPECT_FALSE((*std::ranges::next(state.GetPointers().begin(), 2)).Down());
}

// The game's controller: down and up on the full-screen surface feed a PointerState.
struct Controller : Component, IPointerDownHandler, IPointerUpHandler {
    ENGINE_COMPONENT(Controller)
    FullScreenInputHandler* input = nullptr;
    // Like input, this has to be set before the first event reaches the handlers.
    PointerState* state = nullptr;
    int downs = 0, ups = 0;
    // Reads the position from the input handler instead of the event. The handler holds the
    // position of the latest cast by any pointer, so the cast for this event must be the last one
    // made before this call.
    void OnPointerDown(PointerEventData& e) override {
        ++downs;
        state->OnDown(e.pointerId, input->ScreenPosition(), input->NormalizedScreenPosition());
    }
    // Passes just the id, since the state keeps the last position it had for that pointer.
    void OnPointerUp(PointerEventData& e) override {
        ++ups;
        state->OnUp(e.pointerId);
    }
};

// Places a button over the full-screen surface. The base constructor has already run, so receiver
// and handler exist when the controller is attached and wired to them.
class SurfaceTest : public HandlerTest {
protected:
    SurfaceTest() {
        controller = receiver->AddComponent<Controller>();
        controller->input = handler;
        controller->state = &state;
        Node* c = scene->CreateNode("Hud");
        // Equals the screen size that Frame passes, so canvas units and screen pixels coincide.
        c->AddComponent<Canvas>()->referenceResolution = {1080, 1920};
        c->AddComponent<GraphicRaycaster>();
        Node* b = c->AddChild("SettingsButton");
        auto* rt = b->AddComponent<RectTransform>();
        // Anchored to the top left corner with y pointing up: the center is at x = 0 + 58 and y =
        // 1920 - 200 = 1720, and half of the size, 50, reaches out to each side.
        rt->anchorMin = rt->anchorMax = {0, 1};
        rt->anchoredPosition = {58, -200};
        rt->sizeDelta = {100, 100};  // x 8..108, y 1670..1770
        b->AddComponent<UiImage>();
        button = b->AddComponent<Button>();
    }
    // One call stands for one frame, and an empty list is a frame without new events.
    void Frame(std::vector<PointerEvent> events) { system.Process(events, 1080, 1920); }

    PointerState state;
    Controller* controller;
    Button* button;
    // Bound to the base fixture's manager, which outlives it because derived members are destroyed
    // before base members.
    EventSystem system{manager};
};

TEST_F(SurfaceTest, ButtonTakesItsTouchAndATouchBesideItReachesTheReceiver) {
    Frame({{0, PointerPhase::Down, {58, 1720}}, {0, PointerPhase::Up, {58, 1720}}});
    EXPECT_TRUE(button->Clicked());
    EXPECT_EQ(controller->downs, 0);
    EXPECT_FALSE(state.AnyDown());
    // The handler still recorded where the touch was.
    EXPECT_NEAR_V(handler->ScreenPosition(), {58, 1720}, 1e-4f);

    Frame({{1, PointerPhase::Down, {540, 960}}});
    EXPECT_EQ(controller->downs, 1);
    ASSERT_TRUE(state.AnyDown());
    // The controller read the handler's position, which the cast had just set to the event's.
    const Orvell::IPointer& p = *std::ranges::next(state.GetPointers().begin(), 0);
    EXPECT_NEAR_V(p.ScreenPosition(), {540, 960}, 1e-4f);
    EXPECT_NEAR_V(p.NormalizedScreenPosition(), {0.5f, 0.888889f}, 1e-4f);
    Frame({{1, PointerPhase::Move, {560, 960}}});
    state.UpdatePositions(*handler);
    EXPECT_NEAR_V(p.ScreenPositionDelta(), {20, 0}, 1e-4f);
    Frame({{1, PointerPhase::Up, {560, 960}}});
    EXPECT_EQ(controller->ups, 1);
    EXPECT_FALSE(state.AnyDown());
}

TEST_F(SurfaceTest, TwoFingersOnTheSurfaceAndOnTheButtonAtOnce) {
    Frame({{0, PointerPhase::Down, {540, 500}}, {1, PointerPhase::Down, {58, 1720}}});
    EXPECT_EQ(controller->downs, 1);
    EXPECT_TRUE(button->IsPressed());
    Frame({{2, PointerPhase::Down, {800, 500}}});
    EXPECT_EQ(controller->downs, 2);
    Frame({{0, PointerPhase::Up, {540, 500}}, {1, PointerPhase::Up, {58, 1720}}});
    EXPECT_TRUE(button->Clicked());
    EXPECT_TRUE(state.AnyDown());  // finger 2 is still down
    // A finger held still is cast again every frame.
    Frame({{0, PointerPhase::Down, {100, 100}}});
    Frame({});
    EXPECT_NEAR_V(handler->ScreenPosition(), {800, 500}, 1e-4f);
    Frame({{2, PointerPhase::Up, {800, 500}}, {0, PointerPhase::Up, {100, 100}}});
    EXPECT_FALSE(state.AnyDown());
    EXPECT_EQ(controller->ups, 3);
}

}  // namespace
