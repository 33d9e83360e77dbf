// Level table text: whatever it holds, loading gives a table or none, and every question the game asks
// of a loaded table has an answer for any level index.
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/Log.h"
#include "fuzz/FuzzTarget.h"
#include "game/rules/LevelTable.h"
#include "game/rules/SaveData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (engine::Log::SetConsoleEcho(false), true);
    (void)quiet;
    std::unique_ptr<LevelTable> table =
        LevelTable::Parse(std::string(reinterpret_cast<const char*>(data), size));
    if (!table) return 0;
    SaveData save;
    table->ApplyCannonsToSaveData(save, "CannonDefault");
    for (int32_t index : {0, 1, -1, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(),
                          SaveData::MaxLevelIndex}) {
        table->LevelPath(index);
        table->CalcEnemyMultiplier(index);
        table->CalcLevelClearValue(index);
        table->GetUnveiledCannonNames(index, 1e6);
        table->GetUnlockedCannonNames(index);
        table->DoubleCannonUnveiled(index, 0);
    }
    for (const std::string& name : save.GetUnveiledCannonNames()) {
        table->GetCannonUpgradePrice(name, std::numeric_limits<int32_t>::max());
        table->HasExplosion(name);
    }
    table->NeedsRewarded(save);
    table->IsAnyUpgradable(save);
    return 0;
}
