// The game's user-data slot, and exception log entries reported to analytics.
#include <gtest/gtest.h>

#include <thread>

#include "tests/kit/services/ServicesHarness.h"

namespace services_test {
namespace {

// Checks how a game's own record travels as text inside the services' stored record, what survives
// when that text is damaged, and how exception log entries become analytics events. Each test
// builds its own ServicesHarness, may seed the store before Start, and then compares the service,
// the store and the captured log. GameRecord is the sample game data, and its defaults are what a
// failed load is measured against. The exception tests call RecordEvents after Start, run a frame
// and clear the events, so that the counts cover just the entries they log themselves.
struct GameRecord {
    int32_t levelIndex = 0;
    double money = 0;
    std::string name = "default";
    std::vector<int32_t> cannons;

    // The one list of keys behind both saving and loading. A field left out here would come back
    // with its default after a round trip, without an error.
    void Fields(engine::FieldVisitor& v) {
        Visit(v, "levelIndex", levelIndex);
        Visit(v, "money", money);
        Visit(v, "name", name);
        Visit(v, "cannons", cannons);
    }
};

TEST(UserDataTest, RoundTripIsNestedAsTextInTheKitRecord) {
    ServicesHarness h;
    h.Start();
    EXPECT_FALSE(h.service->HasUserData());
    // With nothing stored, loading gives a default-constructed record.
    EXPECT_EQ(h.service->LoadUserData<GameRecord>().name, "default");

    GameRecord record;
    record.levelIndex = 41;
    record.money = 1234.5;
    // The quote and the backslash are escaped twice: once in the game's text, and again when that
    // text becomes a string value of the outer record. A missing step on either side would show up
    // in the name comparison below.
    record.name = "quote\" and \\ slash";
    record.cannons = {3, 1, 4};
    ASSERT_TRUE(h.service->SaveUserData(record));
    EXPECT_TRUE(h.service->HasUserData());

    // On disk: the kit record holds the game's record as a JSON string.
    h.Restart();
    // Read between Restart and the next Start, so this is what reached the store and not what a
    // running service holds in memory.
    auto stored = h.StoredRecord();
    ASSERT_TRUE(stored["userData"].is_string());
    auto nested = ParseJson(stored["userData"].get<std::string>());
    EXPECT_EQ(nested["levelIndex"], 41);

    h.Start();
    GameRecord loaded = h.service->LoadUserData<GameRecord>();
    EXPECT_EQ(loaded.levelIndex, 41);
    EXPECT_EQ(loaded.money, 1234.5);
    EXPECT_EQ(loaded.name, record.name);
    EXPECT_EQ(loaded.cannons, record.cannons);
}

TEST(UserDataTest, UnreadableUserDataGivesAFreshRecordAndStaysStoredUntilTheNextSave) {
    ServicesHarness h;
    // The outer record is valid JSON and just the inner text is broken, so the start succeeds and
    // the fault first shows in LoadUserData.
    const std::string stored = R"({"testGroupAssigned":true,"userData":"{\"levelIndex\": 7, broken"})";
    h.StoreRecord(stored);
    h.Start();
    // HasUserData tells that text is present, not that it can be read.
    ASSERT_TRUE(h.service->HasUserData());

    GameRecord loaded = h.service->LoadUserData<GameRecord>();
    // The 7 stands before the broken part, yet it is not picked up: text that does not parse as a
    // whole yields defaults for the whole record.
    EXPECT_EQ(loaded.levelIndex, 0);
    EXPECT_EQ(loaded.name, "default");
    EXPECT_TRUE(h.log.Contains(engine::LogType::Exception, "SystemService.LoadUserData"));
    // The failed load must change neither the copy in memory nor the one in the store, or the
    // player's text would be lost just by reading it.
    EXPECT_EQ(h.service->GetSaveData().userData, R"({"levelIndex": 7, broken)");
    EXPECT_EQ(h.StoredRecord()["userData"], R"({"levelIndex": 7, broken)");

    // The next save of the game replaces the unreadable text; a copy stays under a key of its own.
    h.service->SaveUserData(loaded);
    EXPECT_EQ(ParseJson(h.StoredRecord()["userData"].get<std::string>())["levelIndex"], 0);
    // The backup key has a suffix after this prefix, so it is looked up by prefix and not by an
    // exact name.
    auto aside = h.store.KeysStartingWith(std::string(SystemService::kUserDataKey) + ".unreadable-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(h.store.GetString(aside[0]), R"({"levelIndex": 7, broken)");
}

// One wrong field costs that field only: the others load, and the whole text is kept aside.
TEST(UserDataTest, OneBadFieldKeepsTheRestOfTheRecord) {
    // Each row is valid JSON with one field of the wrong type. In the third row levelIndex 40 and
    // the name load around the bad cannons value, which shows that fields after the fault are
    // still read.
    const struct {
        const char* label;
        const char* userData;
        int32_t levelIndex;
        const char* name;
    } cases[] = {
        {"fractional index", R"({"levelIndex":3.5,"name":"kept"})", 0, "kept"},
        {"text for a number", R"({"levelIndex":"abc","name":"kept"})", 0, "kept"},
        {"object for a list", R"({"levelIndex":40,"cannons":{"a":1},"name":"kept"})", 40, "kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ServicesHarness h;
        nlohmann::ordered_json record;
        record["testGroupAssigned"] = true;
        record["userData"] = c.userData;
        h.StoreRecord(record.dump());
        h.Start();
        GameRecord loaded = h.service->LoadUserData<GameRecord>();
        EXPECT_EQ(loaded.levelIndex, c.levelIndex);
        EXPECT_EQ(loaded.name, c.name);
        // Text that parses but does not fit is a warning, unlike the exception entry for text that
        // does not parse.
        EXPECT_TRUE(h.log.Contains(engine::LogType::Warning, "read in part"));
        // The copy already exists after the load, with no save in between, and holds the text
        // exactly as it was stored.
        auto aside = h.store.KeysStartingWith(std::string(SystemService::kUserDataKey) + ".partial-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(h.store.GetString(aside[0]), c.userData);
    }
}

TEST(UserDataTest, ASecondUnreadableServicesRecordDoesNotOverwriteTheFirstCopy) {
    ServicesHarness h;
    h.StoreRecord("not json 1");
    h.Start();
    h.Restart();
    // Stored after Restart, so the second Start meets a new unreadable text in place of the record
    // left by the first run.
    h.StoreRecord("not json 2");
    h.Start();
    auto aside = h.store.KeysStartingWith(SystemService::kUnreadableSaveDataKey);
    // Two keys under one prefix show that the backup name differs between runs. With a fixed name
    // the second text would replace the first.
    ASSERT_EQ(aside.size(), 2u);
    EXPECT_EQ(h.store.GetString(aside[0]), "not json 1");
    EXPECT_EQ(h.store.GetString(aside[1]), "not json 2");
}

TEST(UserDataTest, FailedSaveIsReported) {
    ServicesHarness h;
    h.Start();
    // Removed after Start, so the start itself works and just the save fails. The caller gets
    // false and the log gets an exception entry.
    h.context.store = nullptr;  // nowhere to save
    EXPECT_FALSE(h.service->SaveUserData(GameRecord{}));
    EXPECT_TRUE(h.log.Contains(engine::LogType::Exception, "SystemService.SaveUserData"));
}

// Builds n lines of the form "Frame1 at Some.Long.Namespace.Type.Method()", each ended by a
// newline. Such a line has 43 characters for a one-digit number and 44 for a two-digit one.
std::string Lines(int n) {
    std::string trace;
    for (int i = 1; i <= n; ++i)
        trace += "Frame" + std::to_string(i) + " at Some.Long.Namespace.Type.Method()\n";
    return trace;
}

TEST(ExceptionReportTest, TwentyLineTraceGivesMessageAndEightPieces) {
    ServicesHarness h;
    h.Start();
    auto& cloud = h.RecordEvents();
    h.Frame();
    // Drops what the start and its first frame have sent, so the later checks see the report
    // alone.
    cloud.events.clear();
    std::string trace = Lines(20);
    engine::Log::Exception("LevelLoadFailure: 3", trace);

    const Analytics::Event* e = cloud.Last("ov_exception");
    ASSERT_NE(e, nullptr);
    const auto& p = e->Parameters();
    // One message and eight trace pieces: seven single lines, then one piece that takes the rest
    // of the trace.
    ASSERT_EQ(p.size(), 9u);
    EXPECT_EQ(p[0].CustomName(), "message");
    EXPECT_EQ(p[0].StringValue(), "LevelLoadFailure: 3");
    for (int i = 1; i <= 7; ++i) {
        EXPECT_EQ(p[i].CustomName(), "trace" + std::to_string(i));
        EXPECT_EQ(p[i].StringValue(), "Frame" + std::to_string(i) + " at Some.Long.Namespace.Type.Method()");
    }
    EXPECT_EQ(p[8].CustomName(), "trace8");
    size_t rest = trace.find("Frame8");
    // The last piece keeps its newlines and is cut at 99 characters. Frame8 and Frame9 take 44
    // each with their newlines, which leaves 11, so the piece ends with "Frame10 at ".
    EXPECT_EQ(p[8].StringValue(), trace.substr(rest, 99));

    // The report is an error entry (so it does not come back) naming each piece.
    EXPECT_TRUE(h.log.Contains(engine::LogType::Error, "LevelLoadFailure: 3\n\ttrace1: Frame1 at"));
    EXPECT_EQ(h.log.Count(engine::LogType::Exception), 1);
    int reports = 0;
    for (const auto& ev : cloud.events) reports += ev.CustomName() == "ov_exception";
    EXPECT_EQ(reports, 1);
}

TEST(ExceptionReportTest, EmptyLinesAreDroppedAndOtherEntriesIgnored) {
    ServicesHarness h;
    h.Start();
    auto& cloud = h.RecordEvents();
    h.Frame();
    cloud.events.clear();
    engine::Log::Error("not reported");
    engine::Log::Warning("not reported");
    // The trace splits into "", "", "A", "", "B" and "". Two pieces remain, which with the message
    // makes three parameters.
    engine::Log::Exception("Short", "\n\nA\n\nB\n");
    // Without a trace the event is still sent and carries the message alone.
    engine::Log::Exception("NoTrace");
    ASSERT_EQ(cloud.events.size(), 2u);
    const auto& p = cloud.events[0].Parameters();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[1].StringValue(), "A");
    EXPECT_EQ(p[2].StringValue(), "B");
    EXPECT_EQ(cloud.events[1].Parameters().size(), 1u);
}

TEST(ExceptionReportTest, EntriesFromOtherThreadsAreNotReported) {
    ServicesHarness h;
    h.Start();
    auto& cloud = h.RecordEvents();
    h.Frame();
    cloud.events.clear();
    std::thread worker([] { engine::Log::Exception("worker failure", "t1\nt2"); });
    // Joined before the checks, so the entry has gone through the log by the time the events and
    // the captured log are read.
    worker.join();
    EXPECT_TRUE(cloud.events.empty());
    EXPECT_TRUE(h.log.Contains("worker failure"));  // other listeners still hear it
}

TEST(ExceptionReportTest, LongMessageIsCutTo99Characters) {
    ServicesHarness h;
    h.Start();
    auto& cloud = h.RecordEvents();
    h.Frame();
    cloud.events.clear();
    engine::Log::Exception(std::string(120, 'm'));
    // 120 characters go in and 99 come out, the same limit as for the last trace piece.
    ASSERT_EQ(cloud.events.size(), 1u);
    EXPECT_EQ(cloud.events[0].Parameters()[0].StringValue(), std::string(99, 'm'));
}

}  // namespace
}  // namespace services_test
