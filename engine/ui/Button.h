#pragma once
// A push button. An accepted click latches Clicked until the owner reads and resets it; code that
// prefers it may also add click listeners (called at the click, in the order added).
#include <functional>
#include <vector>

#include "engine/ui/Selectable.h"

namespace engine {

class Button final : public Selectable, public IPointerClickHandler {
    ENGINE_COMPONENT(Button)

    bool Clicked() const { return clicked_.value; }
    void ResetClicked() { clicked_.value = false; }

    void AddClickListener(std::function<void()> listener) { listeners_.value.push_back(std::move(listener)); }
    void RemoveAllClickListeners() { listeners_.value.clear(); }

    // A click counts only while the button and its groups are interactable.
    void OnPointerClick(PointerEventData&) override { Press(); }
    // The same as a click, from code.
    void Press() {
        if (!IsInteractable()) return;
        clicked_.value = true;
        auto& ls = listeners_.value;
        for (size_t i = 0; i < ls.size(); ++i) ls[i]();
    }

private:
    RuntimeOnly<bool> clicked_;
    RuntimeOnly<std::vector<std::function<void()>>> listeners_;
};

}  // namespace engine
