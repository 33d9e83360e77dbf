#pragma once
// brawnfire --check-content [DIR]: reads every template, scene, level table and material of a
// content folder the strict way and prints every problem as "file: path: what".
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Every problem found, in file order; empty when the content is sound.
std::vector<std::string> CheckContent(const std::filesystem::path& contentDir);

// Prints the problems and a closing count; the exit status (1 with problems, else 0).
int RunContentCheck(const std::filesystem::path& contentDir);

// When the command line asks for --check-content [DIR] (DIR optional, else --content or the
// game's content folder): runs the check and gives its exit status; else nothing.
std::optional<int> RunContentCheckIfAsked(int argc, const char* const* argv);
