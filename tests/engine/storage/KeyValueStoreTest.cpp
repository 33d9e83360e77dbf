#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "TempDir.h"
#include "engine/core/Log.h"
#include "engine/storage/KeyValueStore.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // A file that cannot be opened reads as an empty string, so a comparison with expected bytes
    // fails rather than throws.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Matches by name prefix only, so whatever follows the dash is left to the store. The directory
// must exist, because directory_iterator throws otherwise.
std::vector<fs::path> CorruptCopies(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().starts_with("store.sqlite.corrupt-")) found.push_back(e.path());
    return found;
}

class KeyValueStoreTest : public TempDirTest {};

}  // namespace

TEST_F(KeyValueStoreTest, ValuesSurviveSaveAndReopen) {
    const std::string text = "say \"hi\" 'x'; DROP TABLE kv; -- \xE3\x83\x80\xE2\x9C\x93";
    // The explicit length keeps the zero byte and the 'b'; built from the pointer alone the string
    // would end at "a".
    const std::string withNul("a\0b", 3);
    {
        KeyValueStore store;
        ASSERT_TRUE(store.Open(Dir()));
        store.SetString("Orvell.HyperCasual.SystemService.SaveData", text);
        store.SetString("empty", "");
        store.SetString("nul", withNul);
        store.SetInt("levelIndex", 12);
        store.SetInt("min", std::numeric_limits<int32_t>::min());
        store.SetInt("max", std::numeric_limits<int32_t>::max());
        store.SetString("gone", "soon");
        store.SetString("kind", "text");
        // This save puts "gone" and "kind" on disk as text, so the delete and the change of kind
        // below must alter stored rows and not just pending values.
        ASSERT_TRUE(store.Save());
        store.DeleteKey("gone");
        store.SetInt("kind", 5);  // a key changes kind when set as the other kind
        EXPECT_TRUE(store.HasUnsavedChanges());
        ASSERT_TRUE(store.Save());
        EXPECT_FALSE(store.HasUnsavedChanges());
    }
    KeyValueStore store;
    ASSERT_TRUE(store.Open(Dir()));
    EXPECT_EQ(store.GetString("Orvell.HyperCasual.SystemService.SaveData"), text);
    EXPECT_TRUE(store.HasKey("empty"));
    // A stored empty string is a value, so the default must not replace it.
    EXPECT_EQ(store.GetString("empty", "default"), "");
    EXPECT_EQ(store.GetString("nul"), withNul);
    EXPECT_EQ(store.GetInt("levelIndex"), 12);
    EXPECT_EQ(store.GetInt("min"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(store.GetInt("max"), std::numeric_limits<int32_t>::max());
    EXPECT_FALSE(store.HasKey("gone"));
    EXPECT_EQ(store.GetInt("kind"), 5);
    // Asking for the other kind, or for a missing key, gives the default.
    EXPECT_EQ(store.GetString("kind", "d"), "d");
    EXPECT_EQ(store.GetInt("levelIndex2", -3), -3);
    EXPECT_EQ(store.GetInt("empty", 9), 9);
    EXPECT_EQ(store.GetString("missing", "fallback"), "fallback");
}

TEST_F(KeyValueStoreTest, CloseSavesPendingChanges) {
    {
        KeyValueStore store;
        ASSERT_TRUE(store.Open(Dir()));
        // No Save() here: the end of the block has to write the value.
        store.SetInt("a", 1);
    }  // destructor closes
    KeyValueStore store;
    ASSERT_TRUE(store.Open(Dir()));
    EXPECT_EQ(store.GetInt("a"), 1);
}

TEST_F(KeyValueStoreTest, SavedValueSurvivesSigkillRightAfter) {
    // The store runs in a child process so that it can be killed without ending the test run. The
    // child leaves through _exit, which skips the destructors and exit handlers it inherited from
    // the parent.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        KeyValueStore store;
        if (!store.Open(Dir())) _exit(3);
        store.SetString("first", "old");
        if (!store.Save()) _exit(4);
        store.SetString("first", "new");
        store.SetInt("second", 42);
        if (!store.Save()) _exit(4);
        // SIGKILL cannot be caught, so no destructor gets to save. Whatever the parent reads
        // afterwards was on its way to disk when Save() returned.
        raise(SIGKILL);
        _exit(5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // If the child ended by itself, its exit code tells which step failed: 3 for opening, 4 for a
    // save, 5 for a signal that did not end it.
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
    ASSERT_EQ(WTERMSIG(status), SIGKILL);

    LogCapture capture;
    KeyValueStore store;
    ASSERT_TRUE(store.Open(Dir()));
    // The second save replaced a value from the first, so "old" here would mean that only the
    // earlier save had lasted.
    EXPECT_EQ(store.GetString("first"), "new");
    EXPECT_EQ(store.GetInt("second"), 42);
    EXPECT_EQ(capture.Count(LogType::Error), 0);
}

namespace {

struct CorruptCase {
    const char* label;
    // Fills dir/store.sqlite with something this store cannot use.
    void (*make)(const fs::path& file);
};

void Garbage(const fs::path& file) {
    std::string bytes;
    // A fixed pattern, the same on each run. It starts with 13, then 7932 & 0xff = 252, so the
    // file does not begin like an SQLite database.
    for (int i = 0; i < 5000; ++i) bytes += static_cast<char>((i * 7919 + 13) & 0xff);
    WriteFile(file, bytes);
}

void HeaderThenGarbage(const fs::path& file) {
    // The length of 16 keeps the zero byte that ends the SQLite signature. With 4080 filler bytes
    // the file is 4096 bytes long: it looks like a database until the rest of its header is read.
    std::string bytes("SQLite format 3\0", 16);
    bytes += std::string(4080, '\xA5');
    WriteFile(file, bytes);
}

void ForeignSchema(const fs::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    // A sound database whose kv table has the wrong columns, so SQLite itself reports no damage
    // and only a look at the schema can reject it.
    sqlite3_exec(db, "CREATE TABLE kv (a INTEGER, b INTEGER)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void DamagedPage(const fs::path& file) {
    {
        KeyValueStore store;
        store.Open(file.parent_path());
        // The values alone take 300 * 100 = 30000 bytes, enough to push the file past the three
        // 4096-byte blocks checked below.
        for (int i = 0; i < 300; ++i) store.SetString("key" + std::to_string(i), std::string(100, 'v'));
        store.Save();
    }
    std::string bytes = ReadFile(file);
    ASSERT_GT(bytes.size(), 3u * 4096);
    // Overwrites bytes 4096 to 12287 and leaves the first 4096 alone, so the header and the start
    // of the schema still read well and the damage shows up only further in.
    for (size_t i = 4096; i < 3 * 4096; ++i) bytes[i] = static_cast<char>(i * 31);
    WriteFile(file, bytes);
}

}  // namespace

TEST_F(KeyValueStoreTest, CorruptFileIsKeptAsideAndReplaced) {
    const CorruptCase cases[] = {
        {"garbage", Garbage},
        {"header then garbage", HeaderThenGarbage},
        {"foreign schema", ForeignSchema},
        {"damaged page", DamagedPage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case has its own folder, so the count of corrupt copies below belongs to this case
        // alone.
        fs::path dir = Dir() / c.label;
        fs::create_directories(dir);
        fs::path file = dir / KeyValueStore::kFileName;
        c.make(file);
        // Read before the store opens the file, to prove later that the copy kept aside is the
        // same byte for byte.
        const std::string original = ReadFile(file);

        LogCapture capture;
        {
            KeyValueStore store;
            ASSERT_TRUE(store.Open(dir));
            EXPECT_TRUE(capture.Contains(LogType::Error, "corrupt"));
            // Records that still read and pass their checksums may be carried over; the file is not reused.
            store.SetInt("fresh", 7);
            ASSERT_TRUE(store.Save());
        }
        auto copies = CorruptCopies(dir);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(ReadFile(copies[0]), original);

        // Forgets the errors from the first opening. The second one must log none, which shows
        // that the replacement file is in order.
        capture.Clear();
        KeyValueStore store;
        ASSERT_TRUE(store.Open(dir));
        EXPECT_EQ(store.GetInt("fresh"), 7);
        EXPECT_EQ(capture.Count(LogType::Error), 0);
    }
}

TEST_F(KeyValueStoreTest, EmptyFileIsAFreshStoreNotACorruptOne) {
    // SQLite takes a file of zero bytes as a new, empty database, so there is nothing here worth
    // keeping aside.
    WriteFile(Dir() / KeyValueStore::kFileName, "");
    LogCapture capture;
    KeyValueStore store;
    ASSERT_TRUE(store.Open(Dir()));
    EXPECT_EQ(capture.Count(LogType::Error), 0);
    EXPECT_TRUE(CorruptCopies(Dir()).empty());
}

TEST_F(KeyValueStoreTest, UnusableFolderKeepsValuesInMemoryAndReportsSave) {
    // A plain file stands where the folder should be. Nothing can be created below it, whatever
    // rights the test runs with.
    fs::path notADir = Dir() / "file";
    WriteFile(notADir, "x");
    LogCapture capture;
    KeyValueStore store;
    EXPECT_FALSE(store.Open(notADir));
    EXPECT_GE(capture.Count(LogType::Error), 1);
    store.SetString("k", "v");
    EXPECT_EQ(store.GetString("k"), "v");
    capture.Clear();
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(capture.Contains(LogType::Error, "cannot save"));
    // A failed save must leave the changes pending, or a later attempt would have nothing to
    // write.
    EXPECT_TRUE(store.HasUnsavedChanges());
}

namespace {

// Edits the file through plain SQLite, past the store, so checksums are not brought up to date. It
// also creates the file when there is none.
void Sql(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    // The message stays null when the statement succeeds, and sqlite3_free accepts null.
    sqlite3_free(message);
    sqlite3_close(db);
}

// Two saves of "progress" (so a previous generation exists) and one other record.
void TwoGenerations(const fs::path& dir) {
    KeyValueStore store;
    ASSERT_TRUE(store.Open(dir));
    store.SetString("progress", "level 1");
    store.SetInt("other", 5);
    ASSERT_TRUE(store.Save());
    // The second save makes "level 2" current and leaves "level 1" as the generation to fall back
    // to. The store closes on return, so callers may then change the file.
    store.SetString("progress", "level 2");
    ASSERT_TRUE(store.Save());
}

}  // namespace

TEST_F(KeyValueStoreTest, DamagedRecordFallsBackToItsPreviousGenerationAndIsKeptAside) {
    TwoGenerations(Dir());
    // One changed byte in the stored value, the checksum left as it was.
    Sql(Dir() / KeyValueStore::kFileName, "UPDATE kv SET value = 'level 3' WHERE key = 'progress'");
    LogCapture capture;
    {
        KeyValueStore store;
        ASSERT_TRUE(store.Open(Dir()));
        EXPECT_EQ(store.GetString("progress"), "level 1");
        EXPECT_EQ(store.GetInt("other"), 5);
        EXPECT_TRUE(capture.Contains(LogType::Error, "previous generation"));
        // The rejected text is not thrown away: it moves to a key of its own, made from the
        // record's key and a suffix.
        auto aside = store.KeysStartingWith("progress.corrupt-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(store.GetString(aside[0]), "level 3");
        // The repair is on disk already, and the next save keeps the good generation as the previous one.
        store.SetString("progress", "level 4");
        ASSERT_TRUE(store.Save());
    }
    // By now "level 4" is current and must have "level 1" behind it. Had the save pushed the
    // damaged "level 3" back a generation, this second fallback would not give "level 1".
    Sql(Dir() / KeyValueStore::kFileName, "UPDATE kv SET value = 'garbage' WHERE key = 'progress'");
    KeyValueStore store;
    ASSERT_TRUE(store.Open(Dir()));
    EXPECT_EQ(store.GetString("progress"), "level 1");
    // One copy holds "level 3" from the first repair and has outlived the reopening; the other
    // comes from the damage just done.
    EXPECT_EQ(store.KeysStartingWith("progress.corrupt-").size(), 2u);
}

namespace {

// Changes one byte of the file at the first place where `text` occurs.
void ChangeByteOf(const fs::path& file, const std::string& text, size_t offset, char to) {
    std::string bytes = ReadFile(file);
    size_t at = bytes.find(text);
    ASSERT_NE(at, std::string::npos) << text;
    bytes[at + offset] = to;
    WriteFile(file, bytes);
}

void ChangeByte(const fs::path& file, size_t at, char to) {
    std::string bytes = ReadFile(file);
    bytes[at] = to;
    WriteFile(file, bytes);
}

}  // namespace

TEST_F(KeyValueStoreTest, UnusableFilesAreMovedAsideAndTheirGoodRecordsCarriedOver) {
    struct Case {
        const char* label;
        void (*damage)(const fs::path& file);
        const char* progress;  // what "progress" loads as afterwards
    };
    const Case cases[] = {
        {"record stored as a blob",
         [](const fs::path& f) { Sql(f, "UPDATE kv SET value = x'00ff' WHERE key = 'other'"); }, "level 2"},
        // Written by a newer format: this library may only read it.
        {"header makes it read-only", [](const fs::path& f) { ChangeByte(f, 18, 3); }, "level 2"},
        {"unsupported schema format", [](const fs::path& f) { ChangeByte(f, 47, 9); }, "level 2"},
        {"damaged page size", [](const fs::path& f) { ChangeByte(f, 16, 0x11); }, "level 2"},
        {"damaged magic", [](const fs::path& f) { ChangeByte(f, 3, 'x'); }, "level 2"},
        {"one byte of the schema text",
         [](const fs::path& f) { ChangeByteOf(f, "CREATE TABLE kv (", 7, 'X'); }, "level 2"},
        {"kv without its primary key",
         [](const fs::path& f) {
             Sql(f,
                 "CREATE TABLE copy (key TEXT NOT NULL, value NOT NULL, checksum INTEGER);"
                 "INSERT INTO copy SELECT * FROM kv; DROP TABLE kv; ALTER TABLE copy RENAME TO kv");
         },
         "level 2"},
        {"kv as a view",
         [](const fs::path& f) {
             Sql(f, "ALTER TABLE kv RENAME TO data; CREATE VIEW kv AS SELECT * FROM data");
         },
         "level 2"},
        {"a trigger that undoes every save",
         [](const fs::path& f) {
             Sql(f,
                 "CREATE TRIGGER undo AFTER UPDATE ON kv BEGIN UPDATE kv SET value = old.value, "
                 "checksum = old.checksum WHERE key = old.key; END");
         },
         "level 2"},
        {"a table the store never made", [](const fs::path& f) { Sql(f, "CREATE TABLE extra (x)"); },
         "level 2"},
        // Checks switched off by renaming the column, then a record edited: the edit is not believed.
        {"checksum column renamed",
         [](const fs::path& f) {
             Sql(f, "UPDATE kv SET value = 'level 99' WHERE key = 'progress'");
             Sql(f,
                 "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = replace(sql, 'checksum', "
                 "'checksun') WHERE name = 'kv'");
         },
         "level 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::path dir = Dir() / c.label;
        TwoGenerations(dir);
        c.damage(dir / KeyValueStore::kFileName);
        LogCapture capture;
        {
            KeyValueStore store;
            ASSERT_TRUE(store.Open(dir));
            EXPECT_TRUE(capture.Contains(LogType::Error, "corrupt"));
            EXPECT_EQ(store.GetString("progress"), c.progress);
            // The blob was the only generation of "other".
            EXPECT_EQ(store.HasKey("other"), std::string(c.label) != "record stored as a blob");
            store.SetString("progress", "level 3");
            ASSERT_TRUE(store.Save());
        }
        EXPECT_EQ(CorruptCopies(dir).size(), 1u);
        capture.Clear();
        KeyValueStore store;
        ASSERT_TRUE(store.Open(dir));
        EXPECT_EQ(store.GetString("progress"), "level 3");
        EXPECT_EQ(capture.Count(LogType::Error), 0);
    }
}

TEST_F(KeyValueStoreTest, RecordWithoutChecksumIsDamagedInTheCurrentFormat) {
    TwoGenerations(Dir());
    Sql(Dir() / KeyValueStore::kFileName,
        "UPDATE kv SET value = 'level 7', checksum = NULL WHERE key = 'progress'");
    LogCapture capture;
    KeyValueStore store;
    ASSERT_TRUE(store.Open(Dir()));
    EXPECT_EQ(store.GetString("progress"), "level 1");
    EXPECT_TRUE(capture.Contains(LogType::Error, "has no checksum"));
}

// A repair stopped after the damaged file went aside (or a build that made the fresh file first)
// leaves a store without records beside a damaged copy that holds them.
TEST_F(KeyValueStoreTest, EmptyStoreBesideADamagedCopyIsRefilledFromIt) {
    TwoGenerations(Dir());
    const fs::path file = Dir() / KeyValueStore::kFileName;
    fs::rename(file, Dir() / "store.sqlite.corrupt-20260101T000000Z");
    {
        KeyValueStore empty;
        ASSERT_TRUE(empty.Open(Dir() / "elsewhere"));
    }
    fs::rename(Dir() / "elsewhere" / KeyValueStore::kFileName, file);
    WriteFile(Dir() / "store.sqlite.repair", "a repair that never finished");
    LogCapture capture;
    {
        KeyValueStore store;
        ASSERT_TRUE(store.Open(Dir()));
        EXPECT_EQ(store.GetString("progress"), "level 2");
        EXPECT_EQ(store.GetInt("other"), 5);
        EXPECT_TRUE(capture.Contains(LogType::Error, "recovered"));
    }
    EXPECT_FALSE(fs::exists(Dir() / "store.sqlite.repair"));
    capture.Clear();
    KeyValueStore store;
    ASSERT_TRUE(store.Open(Dir()));
    EXPECT_EQ(store.GetString("progress"), "level 2");
    EXPECT_EQ(capture.Count(LogType::Error), 0);
}

TEST_F(KeyValueStoreTest, FifoInPlaceOfTheStoreOrItsJournalIsRefusedByName) {
    for (const char* name : {"store.sqlite-journal", "store.sqlite"}) {
        SCOPED_TRACE(name);
        fs::path dir = Dir() / name;
        fs::create_directories(dir);
        ASSERT_EQ(mkfifo((dir / name).c_str(), 0600), 0);
        LogCapture capture;
        KeyValueStore store;
        EXPECT_FALSE(store.Open(dir));
        EXPECT_TRUE(capture.Contains(LogType::Error, (dir / name).string() + " is not a regular file"));
        store.SetInt("k", 1);
        EXPECT_FALSE(store.Save());
    }
}

TEST_F(KeyValueStoreTest, StoresWrittenBeforeChecksumsStillRead) {
    fs::path file = Dir() / KeyValueStore::kFileName;
    Sql(file,
        "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, value NOT NULL);"
        "INSERT INTO kv VALUES ('levelIndex', 12), ('record', '{\"a\":1}')");
    LogCapture capture;
    {
        KeyValueStore store;
        ASSERT_TRUE(store.Open(Dir()));
        EXPECT_EQ(store.GetInt("levelIndex"), 12);
        EXPECT_EQ(store.GetString("record"), "{\"a\":1}");
        store.SetInt("levelIndex", 13);
        ASSERT_TRUE(store.Save());
    }
    EXPECT_EQ(capture.Count(LogType::Error), 0);
    {
        KeyValueStore store;
        ASSERT_TRUE(store.Open(Dir()));
        EXPECT_EQ(store.GetInt("levelIndex"), 13);
    }
    // The upgrade gave every row its checksum: an edit of a row never saved since is caught too.
    Sql(file, "UPDATE kv SET value = '{\"a\":2}' WHERE key = 'record'");
    KeyValueStore store;
    ASSERT_TRUE(store.Open(Dir()));
    EXPECT_TRUE(capture.Contains(LogType::Error, "fails its checksum"));
    EXPECT_FALSE(store.HasKey("record"));
}

TEST_F(KeyValueStoreTest, KeptAsideCopiesNeverOverwriteEachOtherAndFailedSavesAreCounted) {
    KeyValueStore store;
    ASSERT_TRUE(store.Open(Dir()));
    std::string first = store.KeepAside("rec", "unreadable", "one");
    // Same key and same second argument as the call before, so the returned name has to differ by
    // something else, or "two" would replace "one".
    std::string second = store.KeepAside("rec", "unreadable", "two");
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(store.GetString(first), "one");
    EXPECT_EQ(store.GetString(second), "two");
    EXPECT_EQ(store.FailedSaves(), 0);

    KeyValueStore nowhere;
    LogCapture capture;
    fs::path notADir = Dir() / "plain-file";
    WriteFile(notADir, "x");
    EXPECT_FALSE(nowhere.Open(notADir));
    nowhere.SetInt("k", 1);
    EXPECT_FALSE(nowhere.Save());
    // Nothing was set since the last attempt, but "k" is still pending, so this attempt must fail
    // and be counted as well.
    EXPECT_FALSE(nowhere.Save());
    EXPECT_EQ(nowhere.FailedSaves(), 2);
    EXPECT_FALSE(nowhere.LastSaveError().empty());
}

// Random bytes changed anywhere in a store: opening never crashes, the game never goes on writing into
// a file that fails the full integrity check, and every value it reads is one that was saved.
TEST_F(KeyValueStoreTest, RandomlyDamagedStoresAreNeverUsedWhileBroken) {
    fs::path pristine = Dir() / "pristine";
    {
        KeyValueStore store;
        ASSERT_TRUE(store.Open(pristine));
        for (int generation = 1; generation <= 2; ++generation) {
            // Generation 1 writes 60 times 'b' and generation 2 writes 60 times 'c'. Those two
            // strings are the only values a damaged store may give back for these keys.
            for (int i = 0; i < 40; ++i)
                store.SetString("key" + std::to_string(i),
                                std::string(60, static_cast<char>('a' + generation)));
            ASSERT_TRUE(store.Save());
        }
    }
    const std::string bytes = ReadFile(pristine / KeyValueStore::kFileName);
    // A fixed seed makes each run damage the same bytes, so a failing trial can be repeated. It
    // must not be zero: the shifts and xors below would then give zero forever.
    uint32_t random = 12345;
    auto next = [&random] {
        random ^= random << 13;
        random ^= random >> 17;
        random ^= random << 5;
        return random;
    };
    LogCapture quiet;
    for (int trial = 0; trial < 60; ++trial) {
        SCOPED_TRACE(trial);
        fs::path dir = Dir() / ("damaged" + std::to_string(trial));
        fs::create_directories(dir);
        std::string damaged = bytes;
        // Changes 1 to 8 bytes. For example, a draw of 13 gives 1 + 13 % 8 = 6.
        for (int n = 1 + static_cast<int>(next() % 8); n > 0; --n)
            damaged[next() % damaged.size()] = static_cast<char>(next());
        WriteFile(dir / KeyValueStore::kFileName, damaged);
        {
            KeyValueStore store;
            // Refusing to open is an accepted outcome, and there is then no saved file to check in
            // this trial.
            if (!store.Open(dir)) continue;
            for (int i = 0; i < 40; ++i) {
                std::string key = "key" + std::to_string(i);
                // A record may be lost to the damage; what must not happen is that it comes back
                // with a wrong value.
                if (!store.HasKey(key)) continue;
                std::string value = store.GetString(key);
                EXPECT_TRUE(value == std::string(60, 'b') || value == std::string(60, 'c'))
                    << key << "=" << value;
            }
            // Forces a write, so that the check below judges a file the store has gone on using.
            store.SetInt("after", trial);
            ASSERT_TRUE(store.Save());
        }
        // The store is closed by now. Plain SQLite opens the file read-only, so the check cannot
        // repair or change what it looks at.
        sqlite3* db = nullptr;
        ASSERT_EQ(
            sqlite3_open_v2((dir / KeyValueStore::kFileName).c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
        sqlite3_stmt* check = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
        // A sound database gives a single row reading "ok"; otherwise the rows describe the
        // problems found.
        ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
        sqlite3_finalize(check);
        sqlite3_close(db);
    }
}
