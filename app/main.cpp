// brawnfire: parses the command line, builds the main scene and runs frames.
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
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
#include "engine/platform/MainLoop.h"
#include "engine/resources/Resources.h"
#include "game/flow/LevelTable.h"

namespace {

constexpr double kHeadlessFrameSeconds = 1.0 / 60.0;
constexpr int64_t kLevelRunFrameCap = 60 * 60 * 60;

std::string SummaryLine(const RunSummary& s, double wallSeconds) {
    return "summary frames=" + std::to_string(s.frames) + " cleared=" + std::to_string(s.cleared) +
           " failed=" + std::to_string(s.failed) + " level=" + std::to_string(s.level) +
           " money=" + engine::Format::Str(s.money) + " shots=" + std::to_string(s.shots) +
           " hits=" + std::to_string(s.hits) + " wall=" + engine::Format::F(wallSeconds, 2);
}

// One run of the game, from the data folder to the summary line. It lives on the heap: in the
// browser the page calls each frame after main has returned.
class GameRun {
public:
    GameRun(const AppOptions& options, std::chrono::steady_clock::time_point wallStart)
        : options_(options), wallStart_(wallStart) {}

    // 0 when the game is built and frames may run; else the exit status.
    int Start() {
        const AppOptions& options = options_;
        paths_.dataDir = options.dataDir ? std::filesystem::path(*options.dataDir) : DefaultDataDir();
        std::error_code ec;
        std::filesystem::create_directories(paths_.dataDir, ec);
        if (ec || !std::filesystem::is_directory(paths_.dataDir, ec)) {
            std::fprintf(stderr, "brawnfire: cannot use the data folder %s: %s\n", paths_.dataDir.c_str(),
                         ec ? ec.message().c_str() : "not a folder");
            return 1;
        }
        paths_.contentDir = ResolveContentDir(options.contentDir);

        // Two games writing one store would undo each other's progress.
        std::string lockProblem;
        switch (lock_.Acquire(paths_.dataDir, lockProblem)) {
            case DataFolderLock::Result::Locked:
                break;
            case DataFolderLock::Result::HeldByAnother:
                std::fprintf(stderr, "brawnfire: another game is running on the data folder %s\n",
                             paths_.dataDir.c_str());
                return 1;
            case DataFolderLock::Result::Unavailable:
                // Unlocked, a second game could share the store.
                std::fprintf(stderr, "brawnfire: cannot lock the data folder %s: %s\n",
                             paths_.dataDir.c_str(), lockProblem.c_str());
                return 1;
        }
        if (auto odd = DataFolderLock::FindNonRegularFile(paths_.dataDir); !odd.empty()) {
            std::fprintf(stderr, "brawnfire: %s in the data folder is not a regular file; move it away\n",
                         odd.c_str());
            return 1;
        }

        // Every install draws its own A/B groups and effects; the logged seed repeats a run.
        const uint32_t seed =
            options.seed ? static_cast<uint32_t>(*options.seed) : engine::Random::EntropySeed();
        engine::Random::InitState(seed);
        engine::Log::Info("brawnfire: random seed " + std::to_string(seed) + " (repeat with --seed " +
                          std::to_string(seed) + ")");

        if (std::string why; !tape_.Open(options.record, options.replay, why)) {
            std::fprintf(stderr, "brawnfire: %s\n", why.c_str());
            return 2;
        }

        resources_ = std::make_unique<engine::Resources>(paths_.contentDir);
        engine::Resources::SetCurrent(resources_.get());
        if (std::string why; !LevelTable::CheckForced(options.abForced, *resources_, why)) {
            std::fprintf(stderr, "brawnfire: --ab LevelTable: %s\n", why.c_str());
            return 2;
        }
        app_ = std::make_unique<engine::Application>();
        scene_ = std::make_unique<MainScene>(*app_, *resources_, options, paths_);
        if (!scene_->Ok()) {
            std::fprintf(stderr, "brawnfire: the game could not be built (see the log)\n");
            return 1;
        }
        if (tape_.Active()) scene_->UsePointerTape(&tape_);
        // --levels alone plays until that many level endings, within an hour of game time.
        frames_ = options.frames.value_or(
            options.headless ? (options.levels ? kLevelRunFrameCap : kDefaultHeadlessFrames) : INT64_MAX);
        // Without a window nothing waits for vsync: a real-time run paces itself instead of spinning.
        paced_ = !options.headless && !scene_->HasWindow();
        last_ = std::chrono::steady_clock::now();
        return 0;
    }

    // One frame; false once the run is over.
    bool Frame() {
        if (summary_.frames >= frames_ || app_->QuitRequested() || scene_->QuitRequested()) return false;
        const auto frameSlot = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(kHeadlessFrameSeconds));
        double step = kHeadlessFrameSeconds;
        if (!options_.headless) {
            if (paced_) std::this_thread::sleep_until(last_ + frameSlot);
            auto now = std::chrono::steady_clock::now();
            step = std::chrono::duration<double>(now - last_).count();
            last_ = now;
        }
        app_->RunFrame(step);
        ++summary_.frames;
        return true;
    }

    // Ends the run: the summary line, and the exit status.
    int Finish() {
        scene_->FillSummary(summary_);
        if (options_.screenshot) scene_->SaveScreenshot(*options_.screenshot);
        const int failedSaves = scene_->FailedSaves();
        const std::string saveError = scene_->LastSaveError();
        scene_->UsePointerTape(nullptr);
        scene_.reset();
        if (!tape_.Finish()) {
            std::fprintf(stderr, "brawnfire: the recording %s could not be written completely\n",
                         options_.record ? options_.record->c_str() : "");
            return 1;
        }

        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count();
        std::printf("%s\n", SummaryLine(summary_, wall).c_str());
        std::fflush(stdout);
        if (failedSaves > 0) {
            std::fprintf(stderr, "brawnfire: %d saves failed (last: %s); progress of this run may be lost\n",
                         failedSaves, saveError.c_str());
            return 1;
        }
        return 0;
    }

private:
    AppOptions options_;
    std::chrono::steady_clock::time_point wallStart_;
    AppPaths paths_;
    DataFolderLock lock_;
    PointerTape tape_;
    std::unique_ptr<engine::Resources> resources_;
    std::unique_ptr<engine::Application> app_;
    RunSummary summary_;
    std::unique_ptr<MainScene> scene_;
    int64_t frames_ = 0;
    bool paced_ = false;
    std::chrono::steady_clock::time_point last_;
};

int Run(const AppOptions& options, std::chrono::steady_clock::time_point wallStart) {
    auto run = std::make_shared<GameRun>(options, wallStart);
    if (int status = run->Start()) return status;
    return engine::RunMainLoop([run] { return run->Frame(); }, [run] { return run->Finish(); });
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
