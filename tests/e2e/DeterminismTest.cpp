// Recorded determinism: a seeded headless run ends where it ended when these lines were recorded.
// A change that moves the simulation (physics, robots, bullets, content) changes these lines; update
// them in the same commit and say why in its message. The browser build must print the same lines
// (tools/test compares it with the desktop's), so the runs here use the generic maths it compiles.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/RunGame.h"
#include "tests/e2e/Summary.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

struct Recorded {
    std::vector<std::string> args;
    const char* summary;  // the last line without wall=
};

TEST(Determinism, SeededRunsEndWhereTheyWereRecorded) {
    const Recorded cases[] = {
        {{"--headless", "--autoplay", "--frames", "900", "--seed", "1", "--ab", "LevelTable=25", "--ab",
          "Lighting=0"},
         "summary frames=900 cleared=1 failed=0 level=1 money=121 shots=33 hits=176 bodies=fdb32a7ca1d2ddb7"},
        {{"--headless", "--autoplay", "--levels", "3", "--seed", "7", "--ab", "LevelTable=28", "--ab",
          "Lighting=28"},
         "summary frames=1352 cleared=3 failed=0 level=3 money=378 shots=45 hits=318 "
         "bodies=422e2155212247a8"},
    };
    for (const Recorded& c : cases) {
        const TempDir dir("brawnfire-determinism");
        const fs::path& tmp = dir.Path();
        fs::create_directories(tmp / "data");
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--data-dir", (tmp / "data").string(), "--quiet"});
        const e2e::RunResult r =
            e2e::RunGame(args, tmp, {{"GLIBC_TUNABLES", "glibc.cpu.hwcaps=-AVX2,-FMA,-FMA4,-AVX"}});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(e2e::SummaryWithoutWall(r.out), c.summary) << "run: " << ::testing::PrintToString(c.args);
    }
}

}  // namespace
