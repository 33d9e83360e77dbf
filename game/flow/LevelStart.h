#pragma once
// Starting a run at a chosen level, for content authors: by the table's 0-based index or by the
// name of a level template in it.
#include <optional>
#include <string>

class LevelTable;
class SaveData;

// The table index that wanted names; none when it names no level of the table.
std::optional<int> FindStartLevel(const std::string& wanted, const LevelTable& table);

// Moves the record to the wanted level as if the player had reached it (cannons that unlock on the
// way included) and logs it; an unknown level is logged as an error and the record left alone.
// True when the record changed.
bool ApplyStartLevel(const std::string& wanted, const LevelTable& table, const std::string& defaultCannonName,
                     SaveData& saveData);
