#pragma once
// The previous / next / latest level selector over a level number. Pointer events that reach it
// stop here, so touches on the selector never fall through to what lies behind.
#include <cstdint>

#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventHandlers.h"
#include "game/ui/LevelIndexView.h"

class LevelController : public engine::Component,
                        public engine::IPointerDownHandler,
                        public engine::IPointerClickHandler,
                        public engine::IPointerUpHandler {
    ENGINE_COMPONENT(LevelController)

    engine::Ref<LevelIndexView> indexView;
    engine::Ref<engine::Button> prevButton;
    engine::Ref<engine::Button> nextButton;
    engine::Ref<engine::Button> currentButton;
    int32_t currentLevelIndex = 0;  // the level chosen, 0-based
    int32_t maxLevelIndex = 0;      // the highest choosable index

    void Fields(engine::FieldVisitor& v) override {
        Component::Fields(v);
        Visit(v, "indexView", indexView);
        Visit(v, "prevButton", prevButton);
        Visit(v, "nextButton", nextButton);
        Visit(v, "currentButton", currentButton);
        Visit(v, "currentLevelIndex", currentLevelIndex);
        Visit(v, "maxLevelIndex", maxLevelIndex);
    }

    int32_t LevelIndex() const { return currentLevelIndex; }

    void ManualStart();
    void Show(int32_t current, int32_t max);
    void Hide() { node().SetActive(false); }

    void OnPrev();
    void OnNext();
    void OnCurrent();

    void OnPointerDown(engine::PointerEventData&) override {}
    void OnPointerClick(engine::PointerEventData&) override {}
    void OnPointerUp(engine::PointerEventData&) override {}

private:
    void SetButtonsActive(bool on);
    void Refresh();
};
