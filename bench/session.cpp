// A long play session: the autoplay bot plays 200 levels of table 25 headless, from a fresh data
// folder, as `brawnfire --headless --autoplay --levels 200 --ab LevelTable=25` would. Prints, from
// one run:
//   - the median fixed step of levels 181-200 over that of levels 1-20, thread CPU time on the main
//     thread (target at most 1.15);
//   - resident memory at the end of level 200 over that at the end of level 20 (target at most 1.10);
//   - the bullet pool's size at the end of levels 20 and 200 (target: equal);
//   - by twenty levels, the median fixed step and the robots per level, to tell a session that
//     slows down from later levels that simply hold more robots.
// Run it on one core (taskset) for steady figures.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/bot/AutoplayBot.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/loop/Application.h"
#include "engine/resources/Resources.h"
#include "game/combat/BulletManager.h"
#include "game/flow/Level.h"
#include "game/flow/Main.h"
#include "game/host/GameHost.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kLevels = 200;
constexpr int64_t kEarlyLast = 20, kLateFirst = 181;
constexpr int64_t kFrameCap = 60LL * 60 * 60 * 4;  // four hours of game time

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Wraps the game's fixed step: the first system of a step starts the clock, the last one stops it.
struct StepClock {
    struct Start final : engine::FrameSystem {
        StepClock* clock = nullptr;
        void FixedStep(float) override { clock->started = ThreadSeconds(); }
    };
    struct Stop final : engine::FrameSystem {
        StepClock* clock = nullptr;
        void FixedStep(float) override { clock->last.push_back(ThreadSeconds() - clock->started); }
    };
    Start start;
    Stop stop;
    double started = 0;
    std::vector<double> last;  // the steps of the level in play
    StepClock() {
        start.clock = this;
        stop.clock = this;
        last.reserve(1 << 16);
    }
};

struct Session {
    std::vector<double> earlySteps, lateSteps;
    std::vector<std::vector<double>> twenties = std::vector<std::vector<double>>(kLevels / 20);
    std::vector<double> robots = std::vector<double>(kLevels / 20);
    double earlyMegabytes = 0, lateMegabytes = 0;
    size_t earlyPool = 0, latePool = 0;
    int64_t levels = 0;
};
Session g_session;

void BM_Session(benchmark::State& state) {
    for (auto _ : state) {
        engine::Log::SetConsoleEcho(false);
        std::random_device rd;
        const fs::path data = fs::temp_directory_path() / ("brawnfire-session-" + std::to_string(rd()));
        fs::create_directories(data);
        {
            engine::Resources resources(BRAWNFIRE_CONTENT_DIR);
            engine::Resources::SetCurrent(&resources);
            engine::Application app;
            GameHostSettings settings;
            settings.dataDir = data;
            settings.headless = true;
            settings.graphics = false;
            settings.abForced = {{"LevelTable", "25"}};
            settings.simulatedViewer = true;  // someone watches the advertisements to their end
            GameHost host(app, resources, settings);
            host.CloudSdk().UseGameClock(true);
            StepClock clock;
            app.AddSystem(&clock.start, -1000);
            app.AddSystem(&host, 0);
            app.AddSystem(&clock.stop, 1000);
            bot::AutoplayBot bot(host);
            host.SetPointerFeeder(&bot);

            Session& s = g_session;
            Main* main = host.GetMain();
            int64_t ended = 0;
            const Level* counted = nullptr;
            for (int64_t frame = 0; main && ended < kLevels && frame < kFrameCap; ++frame) {
                app.RunFrame(1.0 / 60.0);
                if (const Level* level = main->CurrentLevel(); level && level != counted && ended < kLevels) {
                    counted = level;
                    s.robots[static_cast<size_t>(ended / 20)] +=
                        static_cast<double>(level->Enemies().size()) / 20;
                }
                if (main->LevelEndCount() == ended) continue;
                std::vector<double>& twenty = s.twenties[static_cast<size_t>(ended / 20)];
                twenty.insert(twenty.end(), clock.last.begin(), clock.last.end());
                ended = main->LevelEndCount();
                if (ended <= kEarlyLast)
                    s.earlySteps.insert(s.earlySteps.end(), clock.last.begin(), clock.last.end());
                if (ended >= kLateFirst)
                    s.lateSteps.insert(s.lateSteps.end(), clock.last.begin(), clock.last.end());
                clock.last.clear();
                const size_t pool = main->bulletManager ? main->bulletManager->Size() : 0;
                if (ended == kEarlyLast) {
                    s.earlyMegabytes = ResidentMegabytes();
                    s.earlyPool = pool;
                }
                if (ended == kLevels) {
                    s.lateMegabytes = ResidentMegabytes();
                    s.latePool = pool;
                }
            }
            s.levels = ended;
            app.RemoveSystem(&clock.stop);
            app.RemoveSystem(&host);
            app.RemoveSystem(&clock.start);
            engine::Resources::SetCurrent(nullptr);
        }
        std::error_code ec;
        fs::remove_all(data, ec);
    }
}

BENCHMARK(BM_Session)->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const Session& s = g_session;
    if (s.levels < kLevels) {
        std::printf("session: only %lld of %lld levels ended within the frame cap\n",
                    static_cast<long long>(s.levels), static_cast<long long>(kLevels));
    } else {
        const double early = Median(s.earlySteps), late = Median(s.lateSteps);
        std::printf(
            "fixed step, median of levels 181-200 / levels 1-20: %.3f  (target <= 1.15; %.3f ms / %.3f ms)\n",
            early > 0 ? late / early : 0, 1e3 * late, 1e3 * early);
        std::printf("resident memory, level 200 / level 20: %.3f  (target <= 1.10; %.1f MB / %.1f MB)\n",
                    s.earlyMegabytes > 0 ? s.lateMegabytes / s.earlyMegabytes : 0, s.lateMegabytes,
                    s.earlyMegabytes);
        std::printf("bullet pool size at level 20: %zu, at level 200: %zu  (target: equal)\n", s.earlyPool,
                    s.latePool);
        std::printf("by twenty levels, median fixed step (ms) / robots per level:");
        for (size_t i = 0; i < s.twenties.size(); ++i)
            std::printf(" %.3f/%.1f", 1e3 * Median(s.twenties[i]), s.robots[i]);
        std::printf("\n");
    }
    benchmark::Shutdown();
    return 0;
}
