// A long play session: the autoplay bot plays 200 levels of table 25 headless, from a fresh data
// folder, as `brawnfire --headless --autoplay --levels 200 --ab LevelTable=25 --seed S` would, seeded
// (--seed=S, default 1) so that a run repeats. Prints, from one run:
//   - the median fixed step of levels 181-200 over that of levels 1-20, thread CPU time on the main
//     thread (target at most 1.15). Later levels hold more robots and the upgraded cannons fire more,
//     so this mixes what the levels hold with what the session's length costs;
//   - resident memory at the end of level 200 over that at the end of level 20 (target at most 1.10);
//   - the bullet pool's size at the end of levels 20 and 200 (target: equal);
//   - by twenty levels, the median fixed step, the robots per level and the most bullets in flight,
//     to tell a session that slows down from later levels that simply hold more;
//   - what the session's length costs on its own: the record each of levels 1-20 and 181-200 starts
//     from is kept, and afterwards each such level is played again by a fresh process (a new world,
//     new pools) from that record with the same draws, its opening (its first steps, or to its end)
//     timed as the session's was. The median over levels of the session's opening step over the
//     fresh game's is about 1 when 180 levels played before cost nothing. Levels 1-20 are the
//     control: there the session is itself nearly fresh, so their ratio shows the method's own
//     spread. The two games play the same level with the same upgrades (checked) but not
//     frame for frame alike, so single levels scatter; the median over twenty is the figure;
//   - levels 181-200 one by one, the session's and the fresh game's opening step, most bullets in
//     flight and bullet pool, and the heap in use at level 200's opening end in both: what the
//     session keeps beyond what the level needs.
// Run it on one core (taskset) for steady figures; the replays run after the session, one at a time.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/bot/AutoplayBot.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/loop/Application.h"
#include "engine/resources/Resources.h"
#include "game/combat/BulletManager.h"
#include "game/combat/Level.h"
#include "game/flow/Main.h"
#include "game/host/GameHost.h"
#include "game/rules/SaveData.h"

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
// A timed level opening: its first steps (30 s of game time), or fewer when the level ends sooner.
constexpr int64_t kOpeningSteps = 1500;
constexpr uint32_t kDefaultSeed = 1;

// The draws a level ending is played with: the same in the session and in a replay of that level.
uint32_t LevelSeed(uint32_t seed, int64_t ending) {
    return seed * 2654435761u + static_cast<uint32_t>(ending) * 40503u + 1u;
}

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

// One timed level opening: what the level held and its first steps.
struct Opening {
    std::string content;  // the level index and template, the equipped cannons and their upgrades
    StepHistogram steps;
    int64_t robots = 0;
    size_t mostInFlight = 0;
    size_t pool = 0;  // the bullet pool's size at the opening's end
    double heap = 0;  // heap in use then (MB)
    bool done = false;
};

// Openings are timed for the level endings 1-20 and 181-200; -1 for the others.
int OpeningSlot(int64_t ending) {
    if (ending >= 1 && ending <= kEarlyLast) return static_cast<int>(ending - 1);
    if (ending >= kLateFirst && ending <= kLevels) return static_cast<int>(kEarlyLast + ending - kLateFirst);
    return -1;
}
constexpr size_t kOpenings = static_cast<size_t>(kEarlyLast + kLevels - kLateFirst + 1);
int64_t SlotEnding(size_t slot) {
    const auto s = static_cast<int64_t>(slot);
    return s < kEarlyLast ? s + 1 : kLateFirst + s - kEarlyLast;
}

// What one game records, level ending by level ending (a failed level that is played again counts
// again, as the bot lives it).
struct Run {
    std::array<Group, kGroups> groups{};
    StepHistogram early, late, all;
    std::vector<Opening> openings;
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
    int64_t level = 1;           // the level ending being played, from 1
    Opening* opening = nullptr;  // the opening being timed
    int64_t openingSteps = 0;

    explicit StepClock(Run& r) : run(&r) {
        start.clock = this;
        stop.clock = this;
    }
    void Count(double seconds) {
        if (opening && openingSteps < kOpeningSteps) {
            opening->steps.Add(seconds);
            ++openingSteps;
        }
        if (level > kLevels) return;
        run->groups[static_cast<size_t>((level - 1) / 20)].steps.Add(seconds);
        run->all.Add(seconds);
        if (level <= kEarlyLast) run->early.Add(seconds);
        if (level >= kLateFirst) run->late.Add(seconds);
    }
};

// The level's index, template and the cannons it is played with: equal in two games, the two play
// the same level with the same upgrades.
std::string Content(const Main& main, const Level& level) {
    const SaveData& save = main.GetSaveData();
    std::string s = std::to_string(save.TemporaryLevelIndex()) + " " +
                    (level.node().sourceTemplate ? *level.node().sourceTemplate : level.node().name);
    for (int i = 0; i < save.GetCannonEquipCount(); ++i) {
        const std::string name = save.GetUsingCannonName(i);
        s += " " + name;
        if (const SaveData::CannonLevels* l = name.empty() ? nullptr : save.GetCannonLevels(name))
            s += ":" + std::to_string(l->Reload()) + "/" + std::to_string(l->Speed()) + "/" +
                 std::to_string(l->Explosion()) + "/" + std::to_string(l->Guide());
    }
    return s;
}

struct PlayPlan {
    fs::path data;
    uint32_t seed = kDefaultSeed;
    int64_t levels = kLevels;  // level endings to play
    // The number of the game's first level ending: a replay's is the replayed level's.
    int64_t firstEnding = 1;
    // When set, the record each timed level starts from is copied here, as <ending>/.
    fs::path starts;
    bool openingOnly = false;  // stop once the first level's opening is timed
};

// Plays plan.levels level endings (or one opening) from the data folder.
void Play(const PlayPlan& plan, Run& run) {
    run.openings.assign(kOpenings, Opening{});  // before anything is measured
    engine::Random::InitState(plan.seed);
    engine::Resources resources(BRAWNFIRE_CONTENT_DIR);
    engine::Resources::SetCurrent(&resources);
    engine::Application app;
    GameHost* hostSeen = nullptr;
    GameHostSettings settings;
    settings.dataDir = plan.data;
    settings.headless = true;
    settings.graphics = false;
    settings.abForced = {{"LevelTable", "25"}};
    settings.simulatedViewer = true;  // someone watches the advertisements to their end
    // Every level is played from draws of its own, so that a game started from the level's record
    // plays it with the same draws as the session did.
    settings.beforeLevelLoad = [&] {
        const Main* main = hostSeen ? hostSeen->GetMain() : nullptr;
        const int64_t ending = plan.firstEnding + (main ? main->LevelEndCount() : 0);
        engine::Random::InitState(LevelSeed(plan.seed, ending));
        if (plan.starts.empty() || OpeningSlot(ending) < 0) return;
        const fs::path to = plan.starts / std::to_string(ending);
        if (fs::exists(to)) return;  // a level loaded again within one ending keeps its first record
        if (hostSeen) hostSeen->Store().Save();
        std::error_code ec;
        fs::copy(plan.data, to, fs::copy_options::recursive, ec);
    };
    GameHost host(app, resources, settings);
    hostSeen = &host;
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
    const int64_t frameCap = plan.openingOnly ? kLevelFrameCap : kFrameCap;
    auto closeOpening = [&] {
        if (!clock.opening) return;
        clock.opening->pool = main->bulletManager ? main->bulletManager->Size() : 0;
        clock.opening->heap = HeapMegabytes();
        clock.opening->done = true;
        clock.opening = nullptr;
    };
    for (int64_t frame = 0; main && ended < plan.levels && frame < frameCap; ++frame) {
        app.RunFrame(1.0 / 60.0);
        Group& group = run.groups[static_cast<size_t>(std::min(ended, kLevels - 1) / 20)];
        Level* level = main->CurrentLevel();
        if (level && level != counted) {
            closeOpening();
            counted = level;
            levelFrames = 0;
            group.robots += static_cast<double>(level->Enemies().size());
            // The ending count moves before the next level loads, in the same frame.
            const int slot = OpeningSlot(plan.firstEnding + main->LevelEndCount());
            if (slot >= 0 && !run.openings[static_cast<size_t>(slot)].done) {
                Opening& o = run.openings[static_cast<size_t>(slot)];
                o.content = Content(*main, *level);
                o.robots = static_cast<int64_t>(level->Enemies().size());
                clock.opening = &o;
                clock.openingSteps = 0;
            }
        }
        if (clock.opening && (!level || level->End() || clock.openingSteps >= kOpeningSteps)) closeOpening();
        if (plan.openingOnly && run.openings[static_cast<size_t>(OpeningSlot(plan.firstEnding))].done) break;
        if (level && ++levelFrames == kLevelFrameCap && !level->End()) {
            level->ForceClear();
            ++run.stalled;
        }
        const size_t inFlight = main->bulletManager ? main->bulletManager->Actives().size() : 0;
        group.mostInFlight = std::max(group.mostInFlight, inFlight);
        if (clock.opening) clock.opening->mostInFlight = std::max(clock.opening->mostInFlight, inFlight);
        if (main->LevelEndCount() == ended) continue;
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
    }
    run.levels = ended;
    app.RemoveSystem(&clock.stop);
    app.RemoveSystem(&host);
    app.RemoveSystem(&clock.start);
    engine::Resources::SetCurrent(nullptr);
}

// A replay's opening travels to the session's process as one line of tab-separated fields.
void WriteOpening(const Opening& o, const fs::path& to) {
    std::ofstream out(to);
    out << o.content << '\t' << std::setprecision(9) << o.steps.Median() << '\t' << o.steps.total << '\t'
        << o.robots << '\t' << o.mostInFlight << '\t' << o.pool << '\t' << o.heap << '\n';
}

bool ReadOpening(const fs::path& from, Opening& o, double& median) {
    std::ifstream in(from);
    std::string line;
    if (!std::getline(in, line)) return false;
    std::istringstream fields(line);
    uint64_t steps = 0;
    if (!std::getline(fields, o.content, '\t')) return false;
    fields >> median >> steps >> o.robots >> o.mostInFlight >> o.pool >> o.heap;
    o.steps.total = steps;
    o.done = static_cast<bool>(fields);
    return o.done;
}

// `bench_session --replay-level <record> <ending> <seed> <out>`: a fresh process plays that level
// from its record and writes its opening.
int ReplayLevel(char** argv) {
    engine::Log::SetConsoleEcho(false);
    PlayPlan plan;
    plan.data = argv[2];
    plan.firstEnding = std::stoll(argv[3]);
    plan.seed = static_cast<uint32_t>(std::stoul(argv[4]));
    plan.openingOnly = true;
    if (OpeningSlot(plan.firstEnding) < 0) return 2;
    Run run;
    Play(plan, run);
    const Opening& o = run.openings[static_cast<size_t>(OpeningSlot(plan.firstEnding))];
    if (!o.done) return 1;
    WriteOpening(o, argv[5]);
    return 0;
}

uint32_t g_seed = kDefaultSeed;
Run g_session;
// Each timed level as a fresh game played it, and the median of its opening's steps.
std::vector<Opening> g_fresh(kOpenings);
std::vector<double> g_freshMedian(kOpenings, 0.0);

void ReplayOpenings(const fs::path& starts) {
    for (size_t slot = 0; slot < kOpenings; ++slot) {
        const int64_t ending = SlotEnding(slot);
        const fs::path record = starts / std::to_string(ending);
        if (!fs::exists(record)) continue;
        const fs::path out = starts / ("opening-" + std::to_string(ending));
        const std::string endingText = std::to_string(ending), seedText = std::to_string(g_seed);
        const std::string recordText = record.string(), outText = out.string();
        const pid_t child = fork();
        if (child == 0) {
            const char* args[] = {
                "bench_session", "--replay-level", recordText.c_str(), endingText.c_str(), seedText.c_str(),
                outText.c_str(), nullptr};
            execv("/proc/self/exe", const_cast<char* const*>(args));
            _exit(127);
        }
        int status = 0;
        if (child > 0) waitpid(child, &status, 0);
        ReadOpening(out, g_fresh[slot], g_freshMedian[slot]);
    }
}

void BM_Session(benchmark::State& state) {
    for (auto _ : state) {
        engine::Log::SetConsoleEcho(false);
        std::random_device rd;
        const fs::path base = fs::temp_directory_path() / ("brawnfire-session-" + std::to_string(rd()));
        fs::create_directories(base / "session");
        fs::create_directories(base / "starts");
        PlayPlan plan;
        plan.data = base / "session";
        plan.seed = g_seed;
        plan.starts = base / "starts";
        Play(plan, g_session);
        ReplayOpenings(base / "starts");
        std::error_code ec;
        fs::remove_all(base, ec);
    }
}

BENCHMARK(BM_Session)->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond);

// Over the timed levels in [first, last] that both games played with the same content: the median of
// the session's opening step over the fresh game's.
struct Fair {
    double ratio = 0;
    int compared = 0, differed = 0;
};
Fair Compare(int64_t first, int64_t last) {
    Fair f;
    std::vector<double> ratios;
    for (int64_t e = first; e <= last; ++e) {
        const auto slot = static_cast<size_t>(OpeningSlot(e));
        const Opening& s = g_session.openings[slot];
        const Opening& r = g_fresh[slot];
        if (!s.done || !r.done) continue;
        if (s.content != r.content) {
            ++f.differed;
            continue;
        }
        if (g_freshMedian[slot] > 0) ratios.push_back(s.steps.Median() / g_freshMedian[slot]);
    }
    f.compared = static_cast<int>(ratios.size());
    if (ratios.empty()) return f;
    std::sort(ratios.begin(), ratios.end());
    const size_t n = ratios.size();
    f.ratio = n % 2 ? ratios[n / 2] : 0.5 * (ratios[n / 2 - 1] + ratios[n / 2]);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::string(argv[1]) == "--replay-level") return ReplayLevel(argv);
    // --seed=S: the session's draws (default 1); the same seed plays the same session.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--seed=", 0) != 0) continue;
        g_seed = static_cast<uint32_t>(std::stoul(arg.substr(7)));
        for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
        --argc;
        break;
    }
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
    const Fair late = Compare(kLateFirst, kLevels), early = Compare(1, kEarlyLast);
    std::printf(
        "the same levels replayed, each by a fresh process from the record at its start with the same seed "
        "(first %lld steps or to the level's end; seed %u): median of the session's step over the fresh "
        "game's, level by level, levels 181-200: %.3f over %d levels; levels 1-20: %.3f over %d levels "
        "(levels whose content differed: %d)\n",
        static_cast<long long>(kOpeningSteps), g_seed, late.ratio, late.compared, early.ratio, early.compared,
        late.differed + early.differed);
    std::printf(
        "levels 181-200, session/fresh: step (ms), most bullets in flight, bullet pool at the opening's "
        "end:");
    double heapSession = 0, heapFresh = 0;
    for (int64_t e = kLateFirst; e <= kLevels; ++e) {
        const auto slot = static_cast<size_t>(OpeningSlot(e));
        const Opening& a = g_session.openings[slot];
        const Opening& b = g_fresh[slot];
        if (!a.done || !b.done || a.content != b.content) continue;
        std::printf(" %lld:%.3f/%.3f,%zu/%zu,%zu/%zu", static_cast<long long>(e), 1e3 * a.steps.Median(),
                    1e3 * g_freshMedian[slot], a.mostInFlight, b.mostInFlight, a.pool, b.pool);
        heapSession = a.heap;
        heapFresh = b.heap;
    }
    std::printf("; heap in use at the last one's end %.1f MB / %.1f MB\n", heapSession, heapFresh);
    benchmark::Shutdown();
    return 0;
}
