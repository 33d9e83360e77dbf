#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "engine/core/Log.h"
#include "engine/sdk/AttributionSdk.h"
#include "engine/sdk/CloudAnalyticsSdk.h"
#include "engine/sdk/EventLog.h"

namespace {

using namespace engine::sdk;

// Owns one test's folder and deletes it with its contents at the end of the scope. Declare it
// before any EventLog that writes there: locals are destroyed in reverse order, so the log is gone
// before its folder is removed.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        // Two random numbers in the name make it unlikely that test runs going on at the same time
        // share a folder and see each other's rows.
        path_ = std::filesystem::temp_directory_path() /
                ("brawnfire-sdk-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        // With an error_code, a failed removal is reported in ec instead of thrown; an exception
        // leaving a destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// For tests that look at single keys instead of the whole text. Malformed params make parse throw,
// which fails the test.
nlohmann::ordered_json Params(const EventRow& row) {
    return nlohmann::ordered_json::parse(row.params);
}

TEST(EventLogTest, RowsKeepOrderAndHostileTextStaysData) {
    TempDir dir;
    {
        // The inner scope destroys this log before the second one opens the same folder.
        EventLog log;
        ASSERT_TRUE(log.Open(dir.path()));
        nlohmann::ordered_json p = nlohmann::ordered_json::object();
        // zeta goes in before alpha, so the exact text compared below would differ if keys were
        // sorted on the way to the log.
        p["zeta"] = 1;
        p["alpha"] = "x'); DROP TABLE events; --";
        EXPECT_TRUE(log.Append("cloud", "event", "first", p));
        // A default-constructed JSON value is null, not an empty object, yet this row must read
        // back as {}.
        EXPECT_TRUE(
            log.Append("attribution", "event", "second'; DELETE FROM events; --", nlohmann::ordered_json()));
    }
    // Reopening appends rather than starting over.
    {
        EventLog log;
        ASSERT_TRUE(log.Open(dir.path()));
        EXPECT_TRUE(log.Append("cloud", "user_property", "third", nlohmann::ordered_json::object()));
    }
    auto rows = EventLog::ReadAll(dir.path() / EventLog::kFileName);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "first");
    EXPECT_EQ(rows[0].params, R"({"zeta":1,"alpha":"x'); DROP TABLE events; --"})");
    EXPECT_EQ(rows[1].name, "second'; DELETE FROM events; --");
    EXPECT_EQ(rows[1].params, "{}");
    EXPECT_EQ(rows[2].kind, "user_property");
    EXPECT_LT(rows[0].id, rows[1].id);
}

// An unusable folder makes Open and Append return false, while an SDK on top of the same log still
// accepts events.
TEST(EventLogTest, UnusableFolderDropsRowsWithoutFailingCallers) {
    TempDir dir;
    // A regular file sits where a parent folder is needed, so file/sub can't be created whatever
    // rights the user has.
    std::filesystem::path blocker = dir.path() / "file";
    { std::ofstream(blocker) << "x"; }
    EventLog log;
    EXPECT_FALSE(log.Open(blocker / "sub"));
    EXPECT_FALSE(log.Append("cloud", "event", "lost", nlohmann::ordered_json::object()));
    CloudAnalyticsSdk sdk(&log);
    EXPECT_TRUE(sdk.LogEvent("still accepted"));
}

std::string ReadBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

nlohmann::ordered_json Kilobyte() {
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    p["text"] = std::string(1000, 'x');
    return p;
}

TEST(EventLogTest, WriteAheadLogStaysSmallBesideTheFile) {
    TempDir dir;
    EventLog log;
    ASSERT_TRUE(log.Open(dir.path()));
    for (int i = 0; i < 4000; ++i)
        ASSERT_TRUE(log.Append("cloud", "event", "e" + std::to_string(i), Kilobyte()));
    // Unbounded it grows to a thousand pages (about 4 MB) before its first checkpoint.
    const auto wal = std::filesystem::file_size(dir.path() / (std::string(EventLog::kFileName) + "-wal"));
    EXPECT_LE(wal, static_cast<uintmax_t>(EventLog::kWalBytesKept + (EventLog::kCheckpointPages + 8) * 4096));
}

TEST(EventLogTest, RowsAreDroppedWhileTheDiskIsNearlyFullAndRecordedOnceThereIsRoom) {
    TempDir dir;
    uint64_t free = EventLog::kReserveBytes - 1;
    EventLog log;
    log.SetFreeSpaceProbe([&free](const std::filesystem::path&) { return free; });
    ASSERT_TRUE(log.Open(dir.path()));
    engine::LogCapture capture;
    EXPECT_FALSE(log.Append("cloud", "event", "dropped", Kilobyte()));
    EXPECT_FALSE(log.Append("cloud", "event", "dropped too", Kilobyte()));
    EXPECT_EQ(capture.Count(engine::LogType::Error), 1);
    EXPECT_TRUE(capture.Contains(engine::LogType::Error, "analytics rows are dropped"));
    free = EventLog::kReserveBytes;
    EXPECT_TRUE(log.Append("cloud", "event", "kept", Kilobyte()));
    auto rows = EventLog::ReadAll(dir.path() / EventLog::kFileName);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "kept");
}

TEST(EventLogTest, DamagedFileIsKeptAsideAndAFreshOneRecords) {
    struct Case {
        const char* label;
        void (*damage)(const std::filesystem::path& file);
    };
    const Case cases[] = {
        {"garbage", [](const std::filesystem::path& f) { WriteBytes(f, std::string(5000, '\x5a')); }},
        {"zeroed table page",
         [](const std::filesystem::path& f) {
             std::string bytes = ReadBytes(f);
             for (size_t i = 4096; i < 2 * 4096 && i < bytes.size(); ++i) bytes[i] = 0;
             WriteBytes(f, bytes);
         }},
        {"header",
         [](const std::filesystem::path& f) {
             std::string bytes = ReadBytes(f);
             bytes[47] = 9;
             WriteBytes(f, bytes);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const std::filesystem::path file = dir.path() / EventLog::kFileName;
        {
            EventLog log;
            ASSERT_TRUE(log.Open(dir.path()));
            for (int i = 0; i < 50; ++i) ASSERT_TRUE(log.Append("cloud", "event", "old", Kilobyte()));
        }
        c.damage(file);
        engine::LogCapture capture;
        {
            EventLog log;
            ASSERT_TRUE(log.Open(dir.path()));
            EXPECT_TRUE(log.Append("cloud", "event", "new", nlohmann::ordered_json::object()));
        }
        EXPECT_TRUE(capture.Contains(engine::LogType::Error, "kept it as"));
        auto rows = EventLog::ReadAll(file);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].name, "new");
        int aside = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            aside += e.path().filename().string().starts_with("analytics.sqlite.corrupt-") &&
                     !e.path().filename().string().ends_with("-wal") &&
                     !e.path().filename().string().ends_with("-shm");
        EXPECT_EQ(aside, 1);
    }
}

TEST(EventLogTest, FifoInPlaceOfTheLogIsRefusedByName) {
    TempDir dir;
    const std::filesystem::path fifo = dir.path() / (std::string(EventLog::kFileName) + "-wal");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    engine::LogCapture capture;
    EventLog log;
    EXPECT_FALSE(log.Open(dir.path()));
    EXPECT_TRUE(capture.Contains(engine::LogType::Error, fifo.string() + " is not a regular file"));
    EXPECT_FALSE(log.Append("cloud", "event", "x", nlohmann::ordered_json::object()));
}

TEST(CloudAnalyticsSdkTest, DependencyCheckCompletesOnAnotherThreadWithConfiguredStatus) {
    struct Case {
        DependencyStatus status;
    };
    for (Case c : {Case{DependencyStatus::Available}, Case{DependencyStatus::UnavailableMissing}}) {
        CloudAnalyticsSdk sdk(nullptr);
        sdk.SetCheckDelay(std::chrono::milliseconds(5));
        sdk.SetCheckResult(c.status);
        std::atomic<bool> called{false};
        // Starts as a status that neither case configures, so a callback that failed to store its
        // argument would show up in the comparison.
        std::atomic<DependencyStatus> got{DependencyStatus::UnavailableOther};
        // Not atomic itself: the callback writes it before setting idSet, and the test reads it
        // after loading idSet, so the write happens before the read.
        std::thread::id callbackThread;
        std::atomic<bool> idSet{false};
        ASSERT_TRUE(sdk.CheckAndFixDependenciesAsync([&](DependencyStatus s) {
            callbackThread = std::this_thread::get_id();
            idSet = true;
            got = s;
            called = true;
        }));
        // Without the wait, called could be read during the 5 ms delay. The callback also captures
        // locals by reference, so it must be finished before they go out of scope.
        sdk.WaitForDependencyCheck();
        ASSERT_TRUE(called.load());
        EXPECT_EQ(got.load(), c.status);
        ASSERT_TRUE(idSet.load());
        EXPECT_NE(callbackThread, std::this_thread::get_id());
    }
}

TEST(CloudAnalyticsSdkTest, HeldCheckCompletesOnlyWhenReleased) {
    CloudAnalyticsSdk sdk(nullptr);
    sdk.SetCheckDelay(std::chrono::milliseconds(0));
    // The hold is set before the check starts; with a delay of zero, a later hold could come after
    // the callback had run.
    sdk.HoldDependencyCheck();
    std::atomic<bool> called{false};
    ASSERT_TRUE(sdk.CheckAndFixDependenciesAsync([&](DependencyStatus) { called = true; }));
    // Gives a check that ignored the hold 20 ms to call back and fail the next line.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(called.load());
    sdk.ReleaseDependencyCheck();
    sdk.WaitForDependencyCheck();
    EXPECT_TRUE(called.load());
}

TEST(CloudAnalyticsSdkTest, RequestedFailuresAreReported) {
    CloudAnalyticsSdk sdk(nullptr);
    sdk.FailCheckStart(true);
    std::string why;
    bool called = false;
    EXPECT_FALSE(sdk.CheckAndFixDependenciesAsync([&](DependencyStatus) { called = true; }, &why));
    EXPECT_FALSE(why.empty());
    // Must return although no check was started. Had one started after all, its callback would
    // have run by now.
    sdk.WaitForDependencyCheck();
    EXPECT_FALSE(called);

    sdk.FailUserProperties(true);
    // Cleared so that the reason left by the failed check can't satisfy the test of the next one.
    why.clear();
    EXPECT_FALSE(sdk.SetUserProperty("k", "v", &why));
    EXPECT_FALSE(why.empty());
}

TEST(CloudAnalyticsSdkTest, EventsAndPropertiesAreRecordedWithTypedValues) {
    TempDir dir;
    EventLog log;
    ASSERT_TRUE(log.Open(dir.path()));
    CloudAnalyticsSdk sdk(&log);
    sdk.LogEvent("bare");
    // 1 << 40 is 1099511627776, beyond 32 bits, so any narrowing would show in the text below. The
    // nullopt entry is skipped: four entries give three keys.
    std::vector<std::optional<CloudParameter>> params{CloudParameter{"i", int64_t{1} << 40}, std::nullopt,
                                                      CloudParameter{"d", 0.25},
                                                      CloudParameter{"s", std::string("t")}};
    sdk.LogEvent(CloudAnalyticsSdk::kEventLevelEnd, params);
    sdk.SetUserProperty("test_group_0", "InterstitialInterval_30");
    auto rows = EventLog::ReadAll(log.FilePath());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].params, "{}");
    EXPECT_EQ(rows[1].name, "level_end");
    EXPECT_EQ(rows[1].params, R"({"i":1099511627776,"d":0.25,"s":"t"})");
    EXPECT_EQ(rows[2].source, "cloud");
    EXPECT_EQ(rows[2].kind, "user_property");
    EXPECT_EQ(rows[2].name, "test_group_0");
    EXPECT_EQ(Params(rows[2])["value"], "InterstitialInterval_30");
}

TEST(AttributionSdkTest, RecordArrivesOnceAfterTheDelayOnTheDispatchingThread) {
    AttributionSdk sdk(nullptr);
    sdk.SetAttributionDelay(1.0f);
    AttributionRecord record;
    record.network = "Net";
    record.costAmount = 0.5;
    sdk.SetAttributionRecord(record);
    int calls = 0;
    std::thread::id thread;
    AttributionConfig config;
    config.appToken = "abcdefghijkl";
    config.attributionChanged = [&](const AttributionRecord& r) {
        ++calls;
        thread = std::this_thread::get_id();
        EXPECT_EQ(r.network, "Net");
        EXPECT_EQ(r.costAmount, 0.5);
    };
    ASSERT_TRUE(sdk.Start(config));
    // 0.5 + 0.49 = 0.99 is short of the 1.0 delay, so nothing is due yet; the 0.01 below brings
    // the total to 1.0. Real time plays no part.
    sdk.DispatchCallbacks(0.5f);
    sdk.DispatchCallbacks(0.49f);
    EXPECT_EQ(calls, 0);
    sdk.DispatchCallbacks(0.01f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(thread, std::this_thread::get_id());
    sdk.DispatchCallbacks(10.0f);
    EXPECT_EQ(calls, 1);
}

// Both setups keep the callback silent, but a withheld attribution still lets Start succeed and
// write its row, while a failed start writes none.
TEST(AttributionSdkTest, FailuresWithholdEverything) {
    TempDir dir;
    EventLog log;
    ASSERT_TRUE(log.Open(dir.path()));
    {
        AttributionSdk sdk(&log);
        sdk.FailStart(true);
        int calls = 0;
        AttributionConfig config;
        config.attributionChanged = [&](const AttributionRecord&) { ++calls; };
        std::string why;
        EXPECT_FALSE(sdk.Start(config, &why));
        EXPECT_FALSE(why.empty());
        // Sent after a failed start, so it must leave no row; the row count at the end of the test
        // covers this.
        sdk.TrackEvent(AttributionEvent("tok"));
        sdk.DispatchCallbacks(100);
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(sdk.GetAdid(), "");
    }
    {
        AttributionSdk sdk(&log);
        sdk.WithholdAttribution(true);
        int calls = 0;
        AttributionConfig config;
        config.attributionChanged = [&](const AttributionRecord&) { ++calls; };
        ASSERT_TRUE(sdk.Start(config));
        sdk.DispatchCallbacks(100);
        EXPECT_EQ(calls, 0);
    }
    auto rows = EventLog::ReadAll(log.FilePath());
    ASSERT_EQ(rows.size(), 1u);  // only the second SDK's start
    EXPECT_EQ(rows[0].name, "start");
}

TEST(AttributionSdkTest, RecordsEventsRevenueAndAMaskedToken) {
    TempDir dir;
    EventLog log;
    ASSERT_TRUE(log.Open(dir.path()));
    AttributionSdk sdk(&log);
    AttributionConfig config;
    config.appToken = "q1w2e3r4t5y6";
    config.environment = AttributionEnvironment::Production;
    ASSERT_TRUE(sdk.Start(config));
    AttributionEvent ev("");
    ev.AddCallbackParameter("event_name", "ov_level_fail");
    ev.AddCallbackParameter("level_time", "1.5");
    sdk.TrackEvent(ev);
    AttributionEvent purchase("tok");
    purchase.SetRevenue(1.99, "EUR");
    sdk.TrackEvent(purchase);
    AttributionAdRevenue report(AttributionSdk::kAdRevenueSourceMediation);
    report.SetRevenue(0.002, "USD");
    report.network = "net";
    report.adUnit = "unit";
    report.placement = "pl";
    sdk.TrackAdRevenue(report);

    auto rows = EventLog::ReadAll(log.FilePath());
    ASSERT_EQ(rows.size(), 4u);
    // Searches the whole params text, so the full token must not turn up under any key, not just
    // app_token.
    EXPECT_EQ(rows[0].params.find("q1w2e3r4t5y6"), std::string::npos);
    EXPECT_EQ(Params(rows[0])["app_token"], "q1w2********");
    EXPECT_EQ(Params(rows[0])["environment"], "production");
    EXPECT_EQ(rows[1].params, R"({"event_name":"ov_level_fail","level_time":"1.5"})");
    EXPECT_EQ(rows[2].name, "tok");
    EXPECT_EQ(Params(rows[2])["currency"], "EUR");
    EXPECT_EQ(rows[3].kind, "ad_revenue");
    EXPECT_EQ(rows[3].name, "mediation_sdk");
    EXPECT_EQ(rows[3].params,
              R"({"revenue":0.002,"currency":"USD","network":"net","ad_unit":"unit","placement":"pl"})");
}

// Twelve characters keep the first four and turn the other eight into asterisks. Five characters
// are masked entirely, and an empty token gives a fixed word.
TEST(AttributionSdkTest, MaskHidesAllButAShortPrefix) {
    EXPECT_EQ(AttributionSdk::Mask(""), "(none)");
    EXPECT_EQ(AttributionSdk::Mask("short"), "*****");
    EXPECT_EQ(AttributionSdk::Mask("abcdefghijkl"), "abcd********");
}

}  // namespace

// 25 appends with a limit of 10 drop e0 to e14 and leave e15 to e24.
TEST(EventLogTest, KeepsABoundedNumberOfRowsDroppingTheOldestFirst) {
    TempDir dir;
    EventLog log;
    ASSERT_TRUE(log.Open(dir.path()));
    log.SetMaxRows(10);
    for (int i = 0; i < 25; ++i) log.Append("cloud", "event", "e" + std::to_string(i), {});
    auto rows = EventLog::ReadAll(log.FilePath());
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows.front().name, "e15");
    EXPECT_EQ(rows.back().name, "e24");
}

// On the game clock the check advances by the seconds given to Advance, and the callback runs
// inside that call on the caller's thread, so calls can be a plain int.
TEST(CloudAnalyticsSdkTest, GameClockCompletesTheCheckOnTheFrameItsDelayEnds) {
    CloudAnalyticsSdk sdk(nullptr);
    sdk.UseGameClock(true);
    sdk.SetCheckDelay(std::chrono::milliseconds(40));
    int calls = 0;
    std::thread::id caller;
    ASSERT_TRUE(sdk.CheckAndFixDependenciesAsync([&](DependencyStatus) {
        ++calls;
        caller = std::this_thread::get_id();
    }));
    // Each step is about 16.7 ms: two make 33.3, short of the 40 ms delay, and the third makes 50.
    sdk.Advance(1.0 / 60);
    sdk.Advance(1.0 / 60);
    EXPECT_EQ(calls, 0);  // 33 ms of game time, however long the machine took
    sdk.Advance(1.0 / 60);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(caller, std::this_thread::get_id());

    // A held check waits past its delay; shutdown completes a pending one at once.
    sdk.HoldDependencyCheck();
    // The delay is still 40 ms, so the full second below would complete this check but for the
    // hold. The wait then completes it without a release.
    ASSERT_TRUE(sdk.CheckAndFixDependenciesAsync([&](DependencyStatus) { ++calls; }));
    sdk.Advance(1);
    EXPECT_EQ(calls, 1);
    sdk.WaitForDependencyCheck();
    EXPECT_EQ(calls, 2);
}
