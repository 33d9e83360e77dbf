// brawnfire: parses the command line, builds the main scene and runs frames.
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>
#include <thread>

#include "app/DataFolderLock.h"
#include "app/MainScene.h"
#include "app/Options.h"
#include "app/Paths.h"
#include "app/PointerTape.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/loop/Application.h"
#include "engine/resources/Resources.h"

namespace {

constexpr double kHeadlessFrameSeconds = 1.0 / 60.0;
constexpr int64_t kLevelRunFrameCap = 60 * 60 * 60;

std::string SummaryLine(const RunSummary& s, double wallSeconds) {
    return "summary frames=" + std::to_string(s.frames) + " cleared=" + std::to_string(s.cleared) +
           " failed=" + std::to_string(s.failed) + " level=" + std::to_string(s.level) +
           " money=" + engine::Format::Str(s.money) + " shots=" + std::to_string(s.shots) +
           " hits=" + std::to_string(s.hits) + " wall=" + engine::Format::F(wallSeconds, 2);
}

int Run(const AppOptions& options, std::chrono::steady_clock::time_point wallStart) {
    AppPaths paths;
    paths.dataDir = options.dataDir ? std::filesystem::path(*options.dataDir) : DefaultDataDir();
    std::error_code ec;
    std::filesystem::create_directories(paths.dataDir, ec);
    if (ec || !std::filesystem::is_directory(paths.dataDir, ec)) {
        std::fprintf(stderr, "brawnfire: cannot use the data folder %s: %s\n", paths.dataDir.c_str(),
                     ec ? ec.message().c_str() : "not a folder");
        return 1;
    }
    paths.contentDir = ResolveContentDir(options.contentDir);

    // Two games writing one store would undo each other's progress.
    DataFolderLock lock;
    std::string lockProblem;
    switch (lock.Acquire(paths.dataDir, lockProblem)) {
        case DataFolderLock::Result::Locked:
            break;
        case DataFolderLock::Result::HeldByAnother:
            std::fprintf(stderr, "brawnfire: another game is running on the data folder %s\n",
                         paths.dataDir.c_str());
            return 1;
        case DataFolderLock::Result::Unavailable:
            // Nothing can be saved there either; the run says so when it ends.
            std::fprintf(stderr, "brawnfire: cannot lock the data folder %s: %s\n", paths.dataDir.c_str(),
                         lockProblem.c_str());
            break;
    }

    // Every install draws its own A/B groups and effects; the logged seed repeats a run.
    const uint32_t seed = options.seed ? static_cast<uint32_t>(*options.seed) : engine::Random::EntropySeed();
    engine::Random::InitState(seed);
    engine::Log::Info("brawnfire: random seed " + std::to_string(seed) + " (repeat with --seed " +
                      std::to_string(seed) + ")");

    PointerTape tape;
    if (std::string why; !tape.Open(options.record, options.replay, why)) {
        std::fprintf(stderr, "brawnfire: %s\n", why.c_str());
        return 2;
    }

    engine::Resources resources(paths.contentDir);
    engine::Resources::SetCurrent(&resources);
    engine::Application app;

    RunSummary summary;
    int failedSaves = 0;
    std::string saveError;
    {
        MainScene scene(app, resources, options, paths);
        if (!scene.Ok()) {
            std::fprintf(stderr, "brawnfire: the game could not be built (see the log)\n");
            return 1;
        }
        if (tape.Active()) scene.UsePointerTape(&tape);
        // --levels alone plays until that many level endings, within an hour of game time.
        const int64_t frames = options.frames.value_or(
            options.headless ? (options.levels ? kLevelRunFrameCap : kDefaultHeadlessFrames) : INT64_MAX);
        // Without a window nothing waits for vsync: a real-time run paces itself instead of spinning.
        const bool paced = !options.headless && !scene.HasWindow();
        const auto frameSlot = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(kHeadlessFrameSeconds));
        auto last = std::chrono::steady_clock::now();
        while (summary.frames < frames && !app.QuitRequested() && !scene.QuitRequested()) {
            double step = kHeadlessFrameSeconds;
            if (!options.headless) {
                if (paced) std::this_thread::sleep_until(last + frameSlot);
                auto now = std::chrono::steady_clock::now();
                step = std::chrono::duration<double>(now - last).count();
                last = now;
            }
            app.RunFrame(step);
            ++summary.frames;
        }
        scene.FillSummary(summary);
        if (options.screenshot) scene.SaveScreenshot(*options.screenshot);
        failedSaves = scene.FailedSaves();
        saveError = scene.LastSaveError();
        scene.UsePointerTape(nullptr);
    }
    if (!tape.Finish()) {
        std::fprintf(stderr, "brawnfire: the recording %s could not be written completely\n",
                     options.record ? options.record->c_str() : "");
        return 1;
    }

    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::printf("%s\n", SummaryLine(summary, wall).c_str());
    std::fflush(stdout);
    if (failedSaves > 0) {
        std::fprintf(stderr, "brawnfire: %d saves failed (last: %s); progress of this run may be lost\n",
                     failedSaves, saveError.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const auto wallStart = std::chrono::steady_clock::now();
    AppOptions options;
    std::string message;
    switch (ParseAppOptions(argc, argv, options, message)) {
        case ParseOutcome::Help:
            std::fputs(message.c_str(), stdout);
            return 0;
        case ParseOutcome::Error:
            std::fputs(message.c_str(), stderr);
            return 2;
        case ParseOutcome::Run:
            break;
    }
    if (options.contentDir) {
        std::error_code ec;
        if (!std::filesystem::is_directory(*options.contentDir, ec)) {
            std::fprintf(stderr, "brawnfire: --content %s is not a folder\n", options.contentDir->c_str());
            return 2;
        }
    }
    return Run(options, wallStart);
}
