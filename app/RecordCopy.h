#pragma once
// --level plays on a copy of the record: the data folder's store is copied into a folder of its
// own, fresh for each run, and the game reads and writes that one.
#include <filesystem>

// The folder holding the copy (dataDir/level-start); dataDir itself when the copy failed (logged).
std::filesystem::path MakeRecordCopy(const std::filesystem::path& dataDir);
