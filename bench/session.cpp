// A long play session: the autoplay bot plays 200 levels of table 25 headless, from a fresh data
// folder, as `brawnfire --headless --autoplay --levels 200 --ab LevelTable=25` would. Prints, from
// one run:
//   - the median fixed step of levels 181-200 over that of levels 1-20, thread CPU time on the main
//     thread (target at most 1.15);
//   - resident memory at the end of level 200 over that at the end of level 20 (target at most 1.10);
//   - the bullet pool's size at the end of levels 20 and 200 (target: equal);
//   - by twenty levels, the median fixed step, the robots per level and the most bullets in flight,
//     to tell a session that slows down from later levels that simply hold more;
//   - levels 181-200 played again by a fresh game from the record saved after level 180: the same
//     levels and upgrades without the 180 levels before them. Their step over the session's tells
//     what the session's length costs; their pool at the end tells whether the session's pool holds
//     bullets for cannons that are gone, and their heap what the session keeps beyond what the
//     levels need.
// Run it on one core (taskset) for steady figures.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/bot/AutoplayBot.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/loop/Application.h"
#include "engine/resources/Resources.h"
#include "game/combat/BulletManager.h"
#include "game/combat/Level.h"
#include "game/flow/Main.h"
#include "game/host/GameHost.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kLevels = 200;
constexpr int64_t kEarlyLast = 20, kLateFirst = 181;
constexpr int64_t kGroups = kLevels / 20;
// A session that never ends still stops.
constexpr int64_t kFrameCap = 60LL * 60 * 60 * 12;  // twelve hours of game time
// The bot sometimes cannot hit a last robot for hours of game time; a level still going after two
// minutes (they take seconds to tens of seconds) is cleared by the bench, so that such a stall
// neither stops the session nor outweighs the other levels' steps.
constexpr int64_t kLevelFrameCap = 60LL * 60 * 2;

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Heap bytes in live blocks: what the game holds, without the free pages the allocator keeps.
double HeapMegabytes() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Step times in bins half a percent wide from 1 us up: a fixed size, so that counting millions of
// steps allocates nothing and the bench's own records stay out of the resident figure.
struct StepHistogram {
    static constexpr double kFirst = 1e-6;
    static constexpr double kGrowth = 1.005;
    static constexpr size_t kBins = 3300;  // up to about 14 s
    std::array<uint32_t, kBins> counts{};
    uint64_t total = 0;

    void Add(double seconds) {
        const double x = seconds > kFirst ? std::log(seconds / kFirst) / std::log(kGrowth) : 0;
        counts[std::min(static_cast<size_t>(x), kBins - 1)] += 1;
        ++total;
    }
    // The middle of the bin holding the median step.
    double Median() const {
        uint64_t seen = 0;
        for (size_t i = 0; i < kBins; ++i) {
            seen += counts[i];
            if (2 * seen > total) return kFirst * std::pow(kGrowth, static_cast<double>(i) + 0.5);
        }
        return 0;
    }
};

struct Group {
    StepHistogram steps;
    double robots = 0;  // summed over the group's levels
    size_t mostInFlight = 0;
};

// One level ending: which level it was and the median of its steps.
struct Ending {
    std::shared_ptr<const std::string> level;  // the level template's path
    double median = 0;
};

// What one game records, level ending by level ending (a failed level that is played again counts
// again, as the bot lives it).
struct Run {
    std::array<Group, kGroups> groups{};
    StepHistogram early, late, all;
    StepHistogram current;  // the level in play
    std::array<Ending, kLevels> endings{};
    double earlyMegabytes = 0, lastMegabytes = 0;
    double earlyHeap = 0, lastHeap = 0;
    size_t earlyPool = 0, lastPool = 0;
    int64_t levels = 0;
    int64_t stalled = 0;  // levels the bench cleared
};

// Wraps the game's fixed step: the first system of a step starts the clock, the last one stops it.
struct StepClock {
    struct Start final : engine::FrameSystem {
        StepClock* clock = nullptr;
        void FixedStep(float) override { clock->started = ThreadSeconds(); }
    };
    struct Stop final : engine::FrameSystem {
        StepClock* clock = nullptr;
        void FixedStep(float) override { clock->Count(ThreadSeconds() - clock->started); }
    };
    Start start;
    Stop stop;
    double started = 0;
    Run* run = nullptr;
    int64_t level = 1;  // the level ending being played, from 1

    explicit StepClock(Run& r) : run(&r) {
        start.clock = this;
        stop.clock = this;
    }
    void Count(double seconds) {
        if (level > kLevels) return;
        run->groups[static_cast<size_t>((level - 1) / 20)].steps.Add(seconds);
        run->all.Add(seconds);
        run->current.Add(seconds);
        if (level <= kEarlyLast) run->early.Add(seconds);
        if (level >= kLateFirst) run->late.Add(seconds);
    }
};

// Plays `levels` level endings from the data folder; after ending `copyAt`, copies the folder to
// copyTo (the record the next level starts from).
void Play(const fs::path& data, int64_t levels, int64_t copyAt, const fs::path& copyTo, Run& run) {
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
    StepClock clock(run);
    app.AddSystem(&clock.start, -1000);
    app.AddSystem(&host, 0);
    app.AddSystem(&clock.stop, 1000);
    bot::AutoplayBot bot(host);
    host.SetPointerFeeder(&bot);

    Main* main = host.GetMain();
    int64_t ended = 0;
    const Level* counted = nullptr;
    int64_t levelFrames = 0;
    std::shared_ptr<const std::string> levelName;
    for (int64_t frame = 0; main && ended < levels && frame < kFrameCap; ++frame) {
        app.RunFrame(1.0 / 60.0);
        Group& group = run.groups[static_cast<size_t>(std::min(ended, kLevels - 1) / 20)];
        if (Level* level = main->CurrentLevel()) {
            if (level != counted) {
                counted = level;
                levelName = level->node().sourceTemplate;
                levelFrames = 0;
                group.robots += static_cast<double>(level->Enemies().size());
            }
            if (++levelFrames == kLevelFrameCap && !level->End()) {
                level->ForceClear();
                ++run.stalled;
            }
        }
        if (main->bulletManager)
            group.mostInFlight = std::max(group.mostInFlight, main->bulletManager->Actives().size());
        if (main->LevelEndCount() == ended) continue;
        if (ended < kLevels) {
            Ending& e = run.endings[static_cast<size_t>(ended)];
            e.level = levelName;
            e.median = run.current.Median();
        }
        run.current = {};
        ended = main->LevelEndCount();
        clock.level = ended + 1;
        // At the boundary every bullet is back and the pool holds what the live cannons reserved.
        const size_t pool = main->bulletManager ? main->bulletManager->Size() : 0;
        if (ended == kEarlyLast) {
            run.earlyMegabytes = ResidentMegabytes();
            run.earlyHeap = HeapMegabytes();
            run.earlyPool = pool;
        }
        run.lastMegabytes = ResidentMegabytes();
        run.lastHeap = HeapMegabytes();
        run.lastPool = pool;
        if (ended == copyAt) {
            std::error_code ec;
            fs::copy(data, copyTo, fs::copy_options::recursive, ec);
        }
    }
    run.levels = ended;
    app.RemoveSystem(&clock.stop);
    app.RemoveSystem(&host);
    app.RemoveSystem(&clock.start);
    engine::Resources::SetCurrent(nullptr);
}

Run g_session, g_again;

// The levels both games played among endings [first, first + count) of a and the first count of b,
// each level's first ending in each: the median over them of a's step median over b's.
double MatchedRatio(const Run& a, int64_t first, const Run& b, int64_t count, int& matched) {
    std::vector<double> ratios;
    std::vector<std::string> seen;
    for (int64_t i = first; i < first + count && i < a.levels; ++i) {
        const Ending& x = a.endings[static_cast<size_t>(i)];
        if (!x.level || std::find(seen.begin(), seen.end(), *x.level) != seen.end()) continue;
        seen.push_back(*x.level);
        for (int64_t j = 0; j < count && j < b.levels; ++j) {
            const Ending& y = b.endings[static_cast<size_t>(j)];
            if (!y.level || *y.level != *x.level) continue;
            if (y.median > 0) ratios.push_back(x.median / y.median);
            break;
        }
    }
    matched = static_cast<int>(ratios.size());
    if (ratios.empty()) return 0;
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() / 2];
}

void BM_Session(benchmark::State& state) {
    for (auto _ : state) {
        engine::Log::SetConsoleEcho(false);
        std::random_device rd;
        const fs::path base = fs::temp_directory_path() / ("brawnfire-session-" + std::to_string(rd()));
        fs::create_directories(base / "session");
        Play(base / "session", kLevels, kLateFirst - 1, base / "again", g_session);
        if (fs::exists(base / "again")) Play(base / "again", kLevels - kLateFirst + 1, -1, {}, g_again);
        std::error_code ec;
        fs::remove_all(base, ec);
    }
}

BENCHMARK(BM_Session)->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const Run& s = g_session;
    if (s.levels < kLevels) {
        std::printf("session: only %lld of %lld levels ended within the frame cap\n",
                    static_cast<long long>(s.levels), static_cast<long long>(kLevels));
    } else {
        const double early = s.early.Median(), late = s.late.Median();
        std::printf(
            "fixed step, median of levels 181-200 / levels 1-20: %.3f  (target <= 1.15; %.3f ms / %.3f ms)\n",
            early > 0 ? late / early : 0, 1e3 * late, 1e3 * early);
        std::printf(
            "resident memory, level 200 / level 20: %.3f  (target <= 1.10; %.1f MB / %.1f MB; heap in use "
            "%.1f MB / %.1f MB)\n",
            s.earlyMegabytes > 0 ? s.lastMegabytes / s.earlyMegabytes : 0, s.lastMegabytes, s.earlyMegabytes,
            s.lastHeap, s.earlyHeap);
        std::printf("bullet pool size at level 20: %zu, at level 200: %zu  (target: equal)\n", s.earlyPool,
                    s.lastPool);
    }
    if (s.stalled > 0)
        std::printf("levels still going after two minutes, cleared by the bench: %lld\n",
                    static_cast<long long>(s.stalled));
    std::printf("by twenty levels, median fixed step (ms) / robots per level / most bullets in flight:");
    for (size_t i = 0; i < s.groups.size(); ++i)
        if (s.groups[i].steps.total > 0)
            std::printf(" %.3f/%.1f/%zu", 1e3 * s.groups[i].steps.Median(), s.groups[i].robots / 20,
                        s.groups[i].mostInFlight);
    std::printf("\n");
    const Run& a = g_again;
    if (a.levels > 0 && s.late.total > 0) {
        const double fresh = a.all.Median(), late = s.late.Median();
        std::printf(
            "levels 181-200 again in a fresh game from the record of level 180: fixed step %.3f ms, the "
            "session's / the fresh game's %.3f; bullet pool at the end %zu (the session's %zu); heap in use "
            "at the end %.1f MB (the session's %.1f MB)\n",
            1e3 * fresh, fresh > 0 ? late / fresh : 0, a.lastPool, s.lastPool, a.lastHeap, s.lastHeap);
        int matched = 0;
        const double ratio = MatchedRatio(s, kLateFirst - 1, a, kLevels - kLateFirst + 1, matched);
        std::printf(
            "the same levels in both (the bot's failures and retries differ): median of the session's "
            "step over the fresh game's, level by level, %.3f over %d levels\n",
            ratio, matched);
    }
    benchmark::Shutdown();
    return 0;
}
