#include "game/ui/SettingsScene012.h"

#include "engine/scene/Node.h"

void SettingsScene012::ManualStart(Orvell::FullScreenInputHandler*, Orvell::SoundManager*,
                                   Orvell::HyperCasual::SystemService*, const LevelTable*, LightingScene*) {
    if (GetNode()) node().SetActive(false);
}

engine::Routine SettingsScene012::CoShow(const engine::Texture*, SaveData*, Mode mode, std::string, int32_t,
                                         std::optional<SaveData::CannonLevels>, double, bool) {
    mode_ = mode;
    co_return;
}

void SettingsScene012::ManualUpdate(float, bool) {}
void SettingsScene012::ManualFixedUpdate(float) {}

std::string SettingsScene012::GetSelectedCannonName(int equipIndex) const {
    if (equipIndex < 0 || equipIndex >= GetSelectedCannonNameCount()) return {};
    return selectedCannonNames_[static_cast<size_t>(equipIndex)];
}

bool SettingsScene012::Visible() const {
    return GetNode() && node().ActiveInHierarchy();
}

SaveData::CannonLevels SettingsScene012::CalcUpgradableLevels(double& priceTotal,
                                                              const SaveData::CannonLevels& origCannonLevels,
                                                              const std::string&, const LevelTable&, double) {
    priceTotal = 0;
    return origCannonLevels;
}
