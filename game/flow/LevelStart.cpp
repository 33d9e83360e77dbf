#include "game/flow/LevelStart.h"

#include <charconv>

#include "engine/core/Log.h"
#include "game/rules/LevelTable.h"
#include "game/rules/SaveData.h"

std::optional<int> FindStartLevel(const std::string& wanted, const LevelTable& table) {
    int index = -1;
    const char* end = wanted.data() + wanted.size();
    if (auto [p, ec] = std::from_chars(wanted.data(), end, index); ec == std::errc() && p == end)
        return index >= 0 && index < table.Count() ? std::optional<int>(index) : std::nullopt;
    for (int i = 0; i < table.Count(); ++i)
        if (table.levelNames[static_cast<size_t>(i)] == wanted) return i;
    return std::nullopt;
}

bool ApplyStartLevel(const std::string& wanted, const LevelTable& table, const std::string& defaultCannonName,
                     SaveData& saveData) {
    const std::optional<int> index = FindStartLevel(wanted, table);
    if (!index) {
        engine::Log::Error("Start level '" + wanted + "': neither an index from 0 to " +
                           std::to_string(table.Count() - 1) + " nor the name of a level of the table " +
                           table.rootPath + "; the run starts where the record is");
        return false;
    }
    saveData.levelIndex = *index;
    saveData.temporaryLevelIndex = *index;
    table.ApplyCannonsToSaveData(saveData, defaultCannonName);
    engine::Log::Info("Start level: " + std::to_string(*index) + " " +
                      table.levelNames[static_cast<size_t>(*index)] + " (--level " + wanted + ")");
    return true;
}
