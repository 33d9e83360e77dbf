#pragma once
// The upgrade panel of one cannon: reload, speed, guide and explosion, each paid with money or a
// rewarded advertisement. The first clicked item in that order is latched in ClickedItem.
#include <string>

#include "engine/scene/Node.h"
#include "game/rules/SaveData.h"
#include "game/ui/CannonLevelItem.h"

class LevelTable;

struct CannonLevelsViewState {
    SaveData::CannonLevels::Item clickedItem = SaveData::CannonLevels::Item::Unknown;
};

class CannonLevelsView : public engine::Component, engine::RuntimeOnlyState<CannonLevelsViewState> {
    ENGINE_COMPONENT(CannonLevelsView)

    using Item = SaveData::CannonLevels::Item;

    engine::Ref<CannonLevelItem> reload;
    engine::Ref<CannonLevelItem> speed;
    engine::Ref<CannonLevelItem> guide;
    engine::Ref<CannonLevelItem> explosion;

    void Fields(engine::FieldVisitor& v) override {
        Component::Fields(v);
        Visit(v, "reload", reload);
        Visit(v, "speed", speed);
        Visit(v, "guide", guide);
        Visit(v, "explosion", explosion);
    }

    Item ClickedItem() const { return clickedItem; }
    bool Visible() const { return GetNode() && node().ActiveSelf(); }

    void ManualStart();
    void Show(const SaveData& saveData, const LevelTable& levelTable, const std::string& cannonName);
    void ManualUpdate(float deltaTime, bool rewardedReady);
    void Hide();
    void Reset();
    // The button of ClickedItem; nullptr when none is clicked.
    DualPurchaseButton* GetClickedButton() const;

private:
    CannonLevelItem* ItemFor(Item item) const;
};
