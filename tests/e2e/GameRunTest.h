#pragma once
// The fixture of the end-to-end tests: a fresh folder of the test's own (removed afterwards) for
// the game's output and data, and a run of the built game in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/RunGame.h"
#include "tests/support/TempDir.h"

namespace e2e {

class GameRunTest : public ::testing::Test {
protected:
    // Runs brawnfire with the arguments in the test's folder; env entries replace (or with an empty
    // value, remove) variables.
    RunResult Run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {}) {
        RunResult r = RunGame(args, tmp_, env);
        if (r.exitCode == -1) ADD_FAILURE() << "cannot start " << BRAWNFIRE_EXE;
        return r;
    }

    TempDir dir_{"brawnfire-e2e"};
    const std::filesystem::path tmp_ = dir_.Path();
};

}  // namespace e2e
