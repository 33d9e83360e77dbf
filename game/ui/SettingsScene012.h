#pragma once
// The showroom between levels and behind the HUD's settings button: a carousel of cannons on
// dummy shooters that fire at a moving target in the scene's own physics world, with buttons to
// buy cannons, upgrades and the double cannon (money or a rewarded advertisement). Main steps it
// instead of the level while it is visible and reads the results after CoShow ends.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/loop/Routine.h"
#include "engine/scene/Component.h"
#include "game/flow/SaveData.h"

namespace engine {
class Texture;
}
namespace Orvell {
class FullScreenInputHandler;
class SoundManager;
namespace HyperCasual {
class SystemService;
}
}  // namespace Orvell
class LevelTable;
class LightingScene;

class SettingsScene012 : public engine::Component {
    ENGINE_COMPONENT(SettingsScene012)

    enum class Mode : int32_t { Settings = 0, Unveil = 1, Unlock = 2, Upgrade = 3, DoubleCannon = 4 };

    void ManualStart(Orvell::FullScreenInputHandler* inputHandler, Orvell::SoundManager* soundManager,
                     Orvell::HyperCasual::SystemService* systemService, const LevelTable* levelTable,
                     LightingScene* lightingScene);
    // Shows the scene in a mode and ends once it has closed. cannonName is the offered cannon
    // (Unveil, Unlock, Upgrade); upgradeTo the offered levels (Upgrade).
    engine::Routine CoShow(const engine::Texture* backgroundTexture, SaveData* saveData, Mode mode,
                           std::string cannonName, int32_t levelMoveVersion,
                           std::optional<SaveData::CannonLevels> upgradeTo, double upgradePriceTotal,
                           bool upgradeByRewarded);
    void ManualUpdate(float deltaTime, bool rewardedReady);
    void ManualFixedUpdate(float deltaTime);

    // --- results of the last showing ---
    double MoneyDiff() const { return moneyDiff_; }
    bool OfferAccepted() const { return offerAccepted_; }
    int32_t SelectedLevelIndex() const { return selectedLevelIndex_; }
    int GetSelectedCannonNameCount() const { return static_cast<int>(selectedCannonNames_.size()); }
    // Empty when the slot is beyond the list or was left without a cannon.
    std::string GetSelectedCannonName(int equipIndex) const;

    Mode GetMode() const { return mode_; }
    bool Visible() const;

    // The upgrade a budget buys: single steps, cheapest first, until the next would exceed it.
    static SaveData::CannonLevels CalcUpgradableLevels(double& priceTotal,
                                                       const SaveData::CannonLevels& origCannonLevels,
                                                       const std::string& cannonName,
                                                       const LevelTable& levelTable, double moneyLimit);

private:
    Mode mode_ = Mode::Settings;
    double moneyDiff_ = 0;
    bool offerAccepted_ = false;
    int32_t selectedLevelIndex_ = 0;
    std::vector<std::string> selectedCannonNames_;
};
