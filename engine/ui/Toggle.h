#pragma once
// An on/off switch flipped by a click; its graphic (a check mark) shows while on. A change latches
// Changed until the owner resets it, and calls the value listeners.
#include <functional>
#include <vector>

#include "engine/ui/Selectable.h"

namespace engine {

class Toggle final : public Selectable, public IPointerClickHandler {
    ENGINE_COMPONENT(Toggle)

    Ref<Graphic> graphic;  // shown while on

    void Fields(FieldVisitor& v) override {
        Selectable::Fields(v);
        Visit(v, "isOn", isOn_);
        Visit(v, "graphic", graphic);
    }
    void Awake() override { ShowState(); }

    bool IsOn() const { return isOn_; }
    void SetIsOn(bool on) { Set(on, true); }
    void SetIsOnWithoutNotify(bool on) { Set(on, false); }

    bool Changed() const { return changed_.value; }
    void ResetChanged() { changed_.value = false; }
    void AddValueChangedListener(std::function<void(bool)> listener) {
        listeners_.value.push_back(std::move(listener));
    }
    void RemoveAllValueChangedListeners() { listeners_.value.clear(); }

    void OnPointerClick(PointerEventData&) override {
        if (IsInteractable()) SetIsOn(!isOn_);
    }

private:
    void Set(bool on, bool notify) {
        bool changed = on != isOn_;
        isOn_ = on;
        ShowState();
        if (!changed || !notify) return;
        changed_.value = true;
        auto& ls = listeners_.value;
        for (size_t i = 0; i < ls.size(); ++i) ls[i](isOn_);
    }
    void ShowState() {
        if (graphic) graphic->enabled = isOn_;
    }

    bool isOn_ = false;
    RuntimeOnly<bool> changed_;
    RuntimeOnly<std::vector<std::function<void(bool)>>> listeners_;
};

}  // namespace engine
