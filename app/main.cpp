// brawnfire: parses the command line, builds the main scene and runs frames.
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "app/ContentCheck.h"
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
#include "game/rules/LevelTable.h"

namespace {

constexpr double kHeadlessFrameSeconds = 1.0 / 60.0;
constexpr int64_t kLevelRunFrameCap = 60 * 60 * 60;
constexpr int kInterruptedExit = 128 + SIGINT;

// Ctrl-C ends the run after the frame in progress, which then prints its summary as any other.
volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) {
    g_interrupted = 1;
}

void CatchInterrupt() {
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

const char* ViewerName(AdViewer viewer) {
    return viewer == AdViewer::Watch ? "watch" : viewer == AdViewer::Skip ? "skip" : "none";
}

std::string BodiesText(uint64_t hash) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string SummaryLine(const RunSummary& s, double wallSeconds) {
    return "summary frames=" + std::to_string(s.frames) + " cleared=" + std::to_string(s.cleared) +
           " failed=" + std::to_string(s.failed) + " level=" + std::to_string(s.level) +
           " money=" + engine::Format::Str(std::round(s.money * 100) / 100) +
           " shots=" + std::to_string(s.shots) + " hits=" + std::to_string(s.hits) +
           " bodies=" + BodiesText(s.bodies) + " wall=" + engine::Format::F(wallSeconds, 2);
}

// What is wrong with the files and folders the command line names, before anything runs; empty when
// nothing is. The data folder is made here.
std::string Preflight(const AppOptions& options, AppPaths& paths) {
    paths.dataDir = options.dataDir ? std::filesystem::path(*options.dataDir) : DefaultDataDir();
    paths.contentDir = ResolveContentDir(options.contentDir);
    if (std::string why = PrepareDataDir(paths.dataDir); !why.empty()) return why;
    const std::string scene = options.scene.value_or("Main");
    if (std::string why = CheckContentDir(paths.contentDir, scene, options.contentDir.has_value(),
                                          options.scene.has_value());
        !why.empty())
        return why;
    if (options.replay) {
        std::error_code ec;
        if (!std::filesystem::exists(*options.replay, ec))
            return "--replay " + *options.replay + ": no such file";
    }
    const struct {
        const char* option;
        const std::optional<std::string>& file;
    } outputs[] = {{"--record", options.record}, {"--screenshot", options.screenshot}};
    for (const auto& out : outputs) {
        if (!out.file) continue;
        if (std::string why = CheckOutputFile(*out.file, paths.dataDir); !why.empty())
            return std::string(out.option) + " " + *out.file + ": " + why;
        // Writing over the file being replayed would empty it before it is read.
        if (options.replay && SameFile(*out.file, *options.replay))
            return std::string(out.option) + " " + *out.file + " is the file --replay reads";
    }
    if (options.record && options.screenshot && SameFile(*options.record, *options.screenshot))
        return "--record and --screenshot name the same file";
    return {};
}

// One run of the game, from the data folder to the summary line. It lives on the heap: in the
// browser the page calls each frame after main has returned.
class GameRun {
public:
    GameRun(const AppOptions& options, std::chrono::steady_clock::time_point wallStart)
        : options_(options), wallStart_(wallStart) {}

    // 0 when the game is built and frames may run; else the exit status.
    int Start(const AppPaths& paths) {
        AppOptions& options = options_;
        paths_ = paths;
        if (options.quiet) engine::Log::SetConsoleMinimum(engine::LogType::Warning);
        // A replay is read whole before anything runs: a bad one is a usage error like a bad option.
        if (std::string why; !tape_.Open(options.record, options.replay, why)) {
            std::fprintf(stderr, "brawnfire: %s\n", why.c_str());
            return 2;
        }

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

        // Who closes advertisements decides the game as much as the pointer does: a replay takes the
        // recorded run's viewer unless the command line names one.
        if (tape_.Replaying() && !options.adViewer) {
            const auto& settings = tape_.ReplaySettings();
            if (auto it = settings.find("ad-viewer"); it != settings.end())
                options.adViewer = it->second == "watch"  ? AdViewer::Watch
                                   : it->second == "skip" ? AdViewer::Skip
                                                          : AdViewer::None;
        }
        tape_.RecordSetting(
            "ad-viewer",
            ViewerName(options.adViewer.value_or(options.headless ? AdViewer::Watch : AdViewer::None)));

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
        // After the window is open: its library catches Ctrl-C as a close, which would end the run
        // like a closed window.
        CatchInterrupt();
        return 0;
    }

    // One frame; false once the run is over.
    bool Frame() {
        if (g_interrupted || summary_.frames >= frames_ || app_->QuitRequested() || scene_->QuitRequested())
            return false;
        const auto frameSlot = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(kHeadlessFrameSeconds));
        double step = kHeadlessFrameSeconds;
        if (!options_.headless) {
            if (paced_) std::this_thread::sleep_until(last_ + frameSlot);
            auto now = std::chrono::steady_clock::now();
            step = std::chrono::duration<double>(now - last_).count();
            last_ = now;
        }
        if (tape_.Active()) step = tape_.BeginFrame(summary_.frames, step);
        app_->RunFrame(step);
        ++summary_.frames;
        gameSeconds_ += step;
        ReportLevelEnd();
        return true;
    }

    // One line per level ending: which level, how it ended, its game time and the money after it.
    void ReportLevelEnd() {
        RunSummary now;
        scene_->FillSummary(now);
        if (now.cleared + now.failed == reported_.cleared + reported_.failed) return;
        // The count moves before the level index does: now.level is still the level that ended.
        const bool cleared = now.cleared > reported_.cleared;
        std::printf("level %lld %s after %.1f s, money %s\n", static_cast<long long>(now.level + 1),
                    cleared ? "cleared" : "failed", gameSeconds_ - levelStartSeconds_,
                    engine::Format::F(now.money, 2).c_str());
        std::fflush(stdout);
        reported_ = now;
        levelStartSeconds_ = gameSeconds_;
    }

    // Ends the run: the summary line, and the exit status.
    int Finish() {
        scene_->FillSummary(summary_);
        summary_.bodies = scene_->BodiesHash();
        std::string shotError;
        const bool shotFailed =
            options_.screenshot && !scene_->SaveScreenshot(*options_.screenshot, shotError);
        const int failedSaves = scene_->FailedSaves();
        const std::string saveError = scene_->LastSaveError();
        scene_->UsePointerTape(nullptr);
        scene_.reset();
        std::string tapeError;
        const bool tapeFailed = !tape_.Finish(tapeError);

        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count();
        std::printf("%s\n", SummaryLine(summary_, wall).c_str());
        std::fflush(stdout);
        int status = g_interrupted ? kInterruptedExit : 0;
        if (tapeFailed) {
            std::fprintf(stderr, "brawnfire: the recording %s could not be written completely: %s\n",
                         options_.record->c_str(), tapeError.c_str());
            status = 1;
        }
        if (shotFailed) {
            std::fprintf(stderr, "brawnfire: the screenshot %s could not be written: %s\n",
                         options_.screenshot->c_str(), shotError.c_str());
            status = 1;
        }
        if (failedSaves > 0) {
            std::fprintf(stderr, "brawnfire: %d saves failed (last: %s); progress of this run may be lost\n",
                         failedSaves, saveError.c_str());
            status = 1;
        }
        return status;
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
    double gameSeconds_ = 0;
    double levelStartSeconds_ = 0;
    RunSummary reported_;  // as of the last level ending reported
};

int Run(const AppOptions& options, const AppPaths& paths, std::chrono::steady_clock::time_point wallStart) {
    auto run = std::make_shared<GameRun>(options, wallStart);
    if (int status = run->Start(paths)) return status;
    return engine::RunMainLoop([run] { return run->Frame(); }, [run] { return run->Finish(); });
}

}  // namespace

int main(int argc, char** argv) {
    const auto wallStart = std::chrono::steady_clock::now();
    if (std::optional<int> status = RunContentCheckIfAsked(argc, argv)) return *status;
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
    AppPaths paths;
    if (std::string why = Preflight(options, paths); !why.empty()) {
        std::fputs(OptionErrorLine(why).c_str(), stderr);
        return 2;
    }
    return Run(options, paths, wallStart);
}
