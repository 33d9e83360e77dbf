#include "engine/storage/KeyValueStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <limits>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/storage/AsideName.h"
#include "engine/storage/Persist.h"
#include "engine/storage/SqliteFailures.h"
#include "engine/storage/StorePages.h"

namespace engine {

namespace {

// A file written by another program may carry triggers or views that run when we read or write.
void Harden(sqlite3* db) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
}

std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A FIFO or device in place of one of our files would block or feed SQLite for ever.
bool NonRegular(const std::filesystem::path& file) {
    std::error_code ec;
    auto st = std::filesystem::status(file, ec);
    return std::filesystem::exists(st) && !std::filesystem::is_regular_file(st) &&
           !std::filesystem::is_directory(st);
}

std::string ColumnBytes(sqlite3_stmt* stmt, int column) {
    // The text call comes first because it may convert the value, and the byte count must describe
    // the converted form. Passing the length keeps embedded zero bytes; a null column gives an
    // empty string.
    auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
}

// Companion files SQLite keeps next to a database; they belong to the file they sit beside.
constexpr const char* kCompanions[] = {"-journal", "-wal", "-shm"};

// The schema exactly as SQLite keeps it; a file holding anything else was changed by another program.
constexpr const char* kCurrentTable =
    "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, value NOT NULL, checksum INTEGER)";
constexpr const char* kPreviousTable =
    "CREATE TABLE kv_prev (key TEXT PRIMARY KEY NOT NULL, value NOT NULL, checksum INTEGER)";
// The table of the earlier format, before checksums and previous generations.
constexpr const char* kEarlierTable = "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, value NOT NULL)";

// One stored row read back: its value when the kind is ours and the checksum (if any) matches.
struct RowCheck {
    bool ok = false;
    std::string problem;
};

// allowMissingChecksum: a row the earlier format wrote, which has none.
RowCheck ReadRow(sqlite3_stmt* stmt, const std::string& key, int valueColumn, bool allowMissingChecksum,
                 std::variant<int64_t, std::string>& out) {
    int kind = sqlite3_column_type(stmt, valueColumn);
    std::string bytes;
    bool isText = false;
    if (kind == SQLITE_INTEGER) {
        int64_t i = sqlite3_column_int64(stmt, valueColumn);
        bytes = std::to_string(i);
        out = i;
    } else if (kind == SQLITE_TEXT) {
        bytes = ColumnBytes(stmt, valueColumn);
        isText = true;
        out = bytes;
    } else {
        const char* name = kind == SQLITE_BLOB ? "a blob" : kind == SQLITE_FLOAT ? "a real number" : "null";
        return {false, "holds " + std::string(name) + ", not a string or an integer"};
    }
    if (sqlite3_column_type(stmt, valueColumn + 1) == SQLITE_NULL) {
        if (!allowMissingChecksum) return {false, "has no checksum"};
    } else if (sqlite3_column_type(stmt, valueColumn + 1) != SQLITE_INTEGER ||
               sqlite3_column_int64(stmt, valueColumn + 1) != KeyValueStore::Checksum(key, isText, bytes)) {
        return {false, "fails its checksum"};
    }
    return {true, {}};
}

}  // namespace

// Stored checksums depend on this exact byte order, so changing it would make existing checksummed
// rows look damaged. The hash wraps modulo 2^64 and is cast because SQLite integers are signed.
int64_t KeyValueStore::Checksum(std::string_view key, bool isText, std::string_view valueBytes) {
    uint64_t h = 14695981039346656037ull;
    auto mix = [&h](unsigned char c) {
        h ^= c;
        h *= 1099511628211ull;
    };
    // The kind goes in first so that the integer 5 and the text "5" feed in different bytes.
    mix(isText ? 't' : 'i');
    for (char c : key) mix(static_cast<unsigned char>(c));
    // The zero byte marks where the key ends: without it, key "ab" with value "c" and key "a" with
    // value "bc" would feed in the same bytes.
    mix(0);
    for (char c : valueBytes) mix(static_cast<unsigned char>(c));
    return static_cast<int64_t>(h);
}

KeyValueStore::~KeyValueStore() {
    Close();
}

bool KeyValueStore::Open(const std::filesystem::path& dataDir) {
    Close();
    path_ = dataDir / kFileName;
    failedSaves_ = 0;
    lastSaveError_.clear();

    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) {
        Log::Error("KeyValueStore: cannot create data folder " + dataDir.string() + ": " + ec.message());
        return false;
    }
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        std::filesystem::path file = path_.string() + suffix;
        if (NonRegular(file)) {
            Log::Error("KeyValueStore: " + file.string() +
                       " is not a regular file; the store is not opened and values are kept in memory only");
            return false;
        }
    }
    // What a repair stopped half-way left behind; the damaged file it came from is still there.
    RemoveWithCompanions(RepairPath());

    std::string why;
    OpenResult result = OpenFile(why);
    if (result == OpenResult::Corrupt) {
        if (!Repair(why)) return false;
        result = OpenFile(why);
    }
    if (result != OpenResult::Ok) {
        CloseFile();
        values_.clear();
        Log::Error("KeyValueStore: cannot open " + path_.string() + ": " + why +
                   "; keeping values in memory only");
        return false;
    }
    if (values_.empty()) RecoverFromAsideCopies();
    // Records repaired from their previous generation are written back at once.
    if (!pending_.empty()) Save();
    return true;
}

void KeyValueStore::Close() {
    if (db_) Save();
    CloseFile();
    values_.clear();
    pending_.clear();
    damaged_.clear();
}

void KeyValueStore::CloseFile() {
    // Statements go before the connection they belong to. Finalizing null does nothing, so this
    // also works after an OpenFile that stopped half-way.
    for (sqlite3_stmt** s : {&upsert_, &erase_, &erasePrev_, &keepPrev_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool KeyValueStore::Exec(const char* sql, std::string& why) {
    char* message = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) why = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return rc == SQLITE_OK;
}

KeyValueStore::OpenResult KeyValueStore::OpenFile(std::string& why) {
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        return IsEnvironmentFailure(rc) ? OpenResult::Failed : OpenResult::Corrupt;
    }
    Harden(db_);
    auto failed = [&]() {
        why = sqlite3_errmsg(db_);
        return IsEnvironmentFailure(sqlite3_errcode(db_)) ? OpenResult::Failed : OpenResult::Corrupt;
    };
    sqlite3_busy_timeout(db_, 2000);

    // Rollback journal with the directory synced too: a commit that returned is on disk.
    if (!Exec("PRAGMA journal_mode=DELETE", why) || !Exec("PRAGMA synchronous=EXTRA", why)) return failed();

    // A file we can only read would fail every save while the player plays on.
    if (sqlite3_db_readonly(db_, "main") == 1) {
        why = "it opens read-only";
        return OpenResult::Corrupt;
    }

    // The full check: the quick one passes files whose indexes no longer match their tables.
    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA integrity_check(20)", -1, &check, nullptr) != SQLITE_OK)
        return failed();
    rc = sqlite3_step(check);
    std::string verdict;
    if (rc == SQLITE_ROW) verdict = ColumnBytes(check, 0);
    sqlite3_finalize(check);
    if (rc != SQLITE_ROW) return failed();
    if (verdict != "ok") {
        // The report lists every bad page; its first lines say enough.
        for (char& c : verdict)
            if (c == '\n') c = ' ';
        if (verdict.size() > 160) verdict.resize(160);
        why = "integrity check: " + verdict;
        return OpenResult::Corrupt;
    }

    Schema schema;
    if (!CheckSchema(schema, why)) return OpenResult::Corrupt;
    if (!schema.hasPrevious && !Upgrade(schema, why)) return failed();
    OpenResult loaded = LoadRows(why);
    if (loaded != OpenResult::Ok) return loaded;

    if (sqlite3_prepare_v2(
            db_,
            "INSERT INTO kv (key, value, checksum) VALUES (?1, ?2, ?3) "
            "ON CONFLICT(key) DO UPDATE SET value = excluded.value, checksum = excluded.checksum",
            -1, &upsert_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "DELETE FROM kv WHERE key = ?1", -1, &erase_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "DELETE FROM kv_prev WHERE key = ?1", -1, &erasePrev_, nullptr) !=
            SQLITE_OK ||
        sqlite3_prepare_v2(db_,
                           "INSERT OR REPLACE INTO kv_prev (key, value, checksum) "
                           "SELECT key, value, checksum FROM kv WHERE key = ?1",
                           -1, &keepPrev_, nullptr) != SQLITE_OK) {
        return failed();
    }
    return OpenResult::Ok;
}

bool KeyValueStore::CheckSchema(Schema& schema, std::string& why) {
    sqlite3_stmt* list = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT type, name, tbl_name, sql FROM sqlite_schema", -1, &list, nullptr) !=
        SQLITE_OK) {
        why = sqlite3_errmsg(db_);
        return false;
    }
    int rc;
    bool foreign = false;
    while ((rc = sqlite3_step(list)) == SQLITE_ROW) {
        const std::string type = ColumnBytes(list, 0), name = ColumnBytes(list, 1),
                          table = ColumnBytes(list, 2);
        const bool noSql = sqlite3_column_type(list, 3) == SQLITE_NULL;
        const std::string sql = ColumnBytes(list, 3);
        if (type == "table" && name == "kv" && table == "kv" &&
            (sql == kCurrentTable || sql == kEarlierTable)) {
            schema.hasCurrent = true;
            schema.hasChecksum = sql == kCurrentTable;
        } else if (type == "table" && name == "kv_prev" && table == "kv_prev" && sql == kPreviousTable) {
            schema.hasPrevious = true;
        } else if (!(type == "index" && noSql &&
                     ((name == "sqlite_autoindex_kv_1" && table == "kv") ||
                      (name == "sqlite_autoindex_kv_prev_1" && table == "kv_prev")))) {
            why = "it holds " + type + " \"" + name + "\", which this store never creates";
            foreign = true;
            break;
        }
    }
    if (!foreign && rc != SQLITE_DONE) why = sqlite3_errmsg(db_);
    sqlite3_finalize(list);
    if (foreign || rc != SQLITE_DONE) return false;
    // Previous generations came with checksums: a file with one and not the other was edited.
    if (schema.hasPrevious && (!schema.hasCurrent || !schema.hasChecksum)) {
        why = schema.hasCurrent ? "table kv has no checksum column beside kv_prev" : "kv_prev without kv";
        return false;
    }
    return true;
}

bool KeyValueStore::Upgrade(const Schema& schema, std::string& why) {
    // One transaction: a file is either of the earlier format or wholly of this one.
    if (!Exec("BEGIN IMMEDIATE", why)) return false;
    bool ok = true;
    if (!schema.hasCurrent) ok = Exec(kCurrentTable, why);
    if (ok && schema.hasCurrent && !schema.hasChecksum)
        ok = Exec("ALTER TABLE kv ADD COLUMN checksum INTEGER", why);
    if (ok) ok = Exec(kPreviousTable, why);
    // Rows of the earlier format get their checksums now; from here on a row without one is damaged.
    std::vector<std::pair<std::string, int64_t>> sums;
    sqlite3_stmt* select = nullptr;
    if (ok && sqlite3_prepare_v2(db_, "SELECT key, value FROM kv WHERE checksum IS NULL", -1, &select,
                                 nullptr) == SQLITE_OK) {
        while (sqlite3_step(select) == SQLITE_ROW) {
            std::string key = ColumnBytes(select, 0);
            int kind = sqlite3_column_type(select, 1);
            if (kind == SQLITE_INTEGER)
                sums.emplace_back(key, Checksum(key, false, std::to_string(sqlite3_column_int64(select, 1))));
            else if (kind == SQLITE_TEXT)
                sums.emplace_back(key, Checksum(key, true, ColumnBytes(select, 1)));
        }
    } else if (ok) {
        ok = false;
        why = sqlite3_errmsg(db_);
    }
    sqlite3_finalize(select);
    sqlite3_stmt* update = nullptr;
    if (ok && !sums.empty()) {
        ok = sqlite3_prepare_v2(db_, "UPDATE kv SET checksum = ?1 WHERE key = ?2", -1, &update, nullptr) ==
             SQLITE_OK;
        for (size_t i = 0; ok && i < sums.size(); ++i) {
            sqlite3_bind_int64(update, 1, sums[i].second);
            sqlite3_bind_text64(update, 2, sums[i].first.data(), sums[i].first.size(), SQLITE_STATIC,
                                SQLITE_UTF8);
            ok = sqlite3_step(update) == SQLITE_DONE;
            sqlite3_reset(update);
        }
        if (!ok) why = sqlite3_errmsg(db_);
    }
    sqlite3_finalize(update);
    if (ok) ok = Exec("COMMIT", why);
    if (!ok) {
        std::string ignored;
        if (!sqlite3_get_autocommit(db_)) Exec("ROLLBACK", ignored);
    }
    return ok;
}

KeyValueStore::OpenResult KeyValueStore::LoadRows(std::string& why) {
    std::map<std::string, Value, std::less<>> previous;
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, value, checksum FROM kv_prev", -1, &select, nullptr) !=
        SQLITE_OK) {
        why = sqlite3_errmsg(db_);
        return OpenResult::Corrupt;  // our table exists but has another shape: not a file this store wrote
    }
    int rc;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        std::string key = ColumnBytes(select, 0);
        Value value;
        if (ReadRow(select, key, 1, false, value).ok) previous[key] = std::move(value);
    }
    sqlite3_finalize(select);
    if (rc != SQLITE_DONE) {
        why = sqlite3_errmsg(db_);
        return OpenResult::Corrupt;
    }

    if (sqlite3_prepare_v2(db_, "SELECT key, value, checksum FROM kv", -1, &select, nullptr) != SQLITE_OK) {
        why = sqlite3_errmsg(db_);
        return OpenResult::Corrupt;
    }
    struct Damaged {
        std::string key;
        Value value;
        std::string problem;
    };
    std::vector<Damaged> damaged;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        std::string key = ColumnBytes(select, 0);
        Value value;
        RowCheck row = ReadRow(select, key, 1, false, value);
        if (row.ok) {
            values_[key] = std::move(value);
            continue;
        }
        int kind = sqlite3_column_type(select, 1);
        if (kind != SQLITE_INTEGER && kind != SQLITE_TEXT) {
            // A kind this store never writes: the file was changed by something else.
            sqlite3_finalize(select);
            why = "record \"" + key + "\" " + row.problem;
            return OpenResult::Corrupt;
        }
        damaged.push_back({std::move(key), std::move(value), std::move(row.problem)});
    }
    // Damaged bytes of one record: keep them aside and fall back to the previous generation.
    const std::string stamp = UtcStamp();
    for (Damaged& d : damaged) {
        const std::string asideKey = FirstFreeName(
            d.key + ".corrupt-" + stamp, [&](const std::string& k) { return values_.count(k) > 0; });
        values_[asideKey] = std::move(d.value);
        pending_[asideKey] = true;
        damaged_.insert(d.key);
        auto prev = previous.find(d.key);
        if (prev != previous.end()) {
            values_[d.key] = prev->second;
            pending_[d.key] = true;
        } else {
            values_.erase(d.key);
            pending_[d.key] = false;
        }
        Log::Error("KeyValueStore: record \"" + d.key + "\" in " + path_.string() + " " + d.problem +
                   "; kept it as \"" + asideKey + "\"" +
                   (prev != previous.end() ? "; loaded the previous generation"
                                           : "; there is no previous generation to load"));
    }
    sqlite3_finalize(select);
    if (rc != SQLITE_DONE) {
        why = sqlite3_errmsg(db_);
        return OpenResult::Corrupt;
    }
    return OpenResult::Ok;
}

namespace {

using Records = std::map<std::string, std::variant<int64_t, std::string>, std::less<>>;

// Rows of both tables that read and pass their checksums, read through SQLite; true when every row
// of both could be read.
bool SalvageRows(sqlite3* db, Records& previous, Records& current) {
    bool hasPrevious = false;
    sqlite3_stmt* find = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'kv_prev'", -1,
                           &find, nullptr) != SQLITE_OK)
        return false;
    hasPrevious = sqlite3_step(find) == SQLITE_ROW;
    sqlite3_finalize(find);
    auto readAll = [&](const char* sql, bool allowMissingChecksum, Records& out) {
        sqlite3_stmt* select = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &select, nullptr) != SQLITE_OK) return false;
        int rc;
        while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
            std::string key = ColumnBytes(select, 0);
            std::variant<int64_t, std::string> value;
            if (ReadRow(select, key, 1, allowMissingChecksum, value).ok) out[key] = std::move(value);
        }
        sqlite3_finalize(select);
        return rc == SQLITE_DONE;
    };
    if (hasPrevious) {
        // Both tables are read, whatever the first gave.
        const bool previousRead = readAll("SELECT key, value, checksum FROM kv_prev", false, previous);
        const bool currentRead = readAll("SELECT key, value, checksum FROM kv", false, current);
        return previousRead && currentRead;
    }
    // The earlier format: rows without checksums are the only kind it has.
    return readAll("SELECT key, value, checksum FROM kv", true, current) ||
           readAll("SELECT key, value, NULL FROM kv", true, current);
}

// Everything that still reads in one file: through SQLite where it can, else from its pages.
void SalvageInto(sqlite3* db, const std::filesystem::path& file, Records& out) {
    Records previous, current;
    bool complete = db && SalvageRows(db, previous, current);
    PageRecords pages;
    if (!complete) {
        std::error_code ec;
        auto size = std::filesystem::file_size(file, ec);
        // A store is a few hundred kilobytes; a huge file is not read into memory whole.
        if (!ec && size <= (64u << 20)) pages = ReadStorePages(ReadBytes(file), &KeyValueStore::Checksum);
    }
    // Older generations first, so that a current record that still reads replaces its predecessor.
    for (Records* layer : {&pages.older, &previous, &pages.current, &current})
        for (auto& [key, value] : *layer) out.insert_or_assign(key, std::move(value));
}

std::string FileUri(const std::filesystem::path& file) {
    std::string uri = "file:";
    for (char c : std::filesystem::absolute(file).string()) {
        if (c == '?' || c == '#' || c == '%') {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
            uri += buf;
        } else {
            uri += c;
        }
    }
    // Read as it is: no journal beside it is rolled back, nothing is written.
    return uri + "?immutable=1";
}

void SyncFolder(const std::filesystem::path& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

void KeyValueStore::Salvage(std::map<std::string, Value, std::less<>>& out) {
    SalvageInto(db_, path_, out);
}

void KeyValueStore::SalvageCopy(const std::filesystem::path& file,
                                std::map<std::string, Value, std::less<>>& out) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(FileUri(file).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) !=
        SQLITE_OK) {
        sqlite3_close_v2(db);
        db = nullptr;
    }
    if (db) Harden(db);
    SalvageInto(db, file, out);
    if (db) sqlite3_close_v2(db);
}

std::filesystem::path KeyValueStore::RepairPath() const {
    return path_.string() + ".repair";
}

void KeyValueStore::RemoveWithCompanions(const std::filesystem::path& file) {
    std::error_code ec;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        std::filesystem::path f = file.string() + suffix;
        if (std::filesystem::is_regular_file(f, ec)) std::filesystem::remove(f, ec);
    }
}

bool KeyValueStore::Repair(const std::string& why) {
    std::map<std::string, Value, std::less<>> salvaged;
    Salvage(salvaged);
    CloseFile();
    values_.clear();
    pending_.clear();
    damaged_.clear();

    // The repaired file is made whole beside the damaged one and only then takes its place: a game
    // stopped at any moment finds either the damaged file (and repairs it again) or the repaired one.
    const std::filesystem::path repaired = RepairPath();
    std::string problem, aside;
    bool replaced = false;
    {
        KeyValueStore fresh;
        fresh.path_ = repaired;
        if (fresh.OpenFile(problem) == OpenResult::Ok) {
            for (const auto& [key, value] : salvaged) {
                fresh.values_.insert_or_assign(key, value);
                fresh.pending_.insert_or_assign(key, true);
            }
            if (!fresh.Save()) problem = fresh.lastSaveError_;
            replaced = !fresh.HasUnsavedChanges();
            fresh.pending_.clear();
        }
        fresh.CloseFile();
    }
    if (replaced) replaced = ReplaceWithRepaired(repaired, aside, problem);
    if (!replaced) {
        RemoveWithCompanions(repaired);
        Log::Error("KeyValueStore: database " + path_.string() + " is unusable (" + why +
                   ") and could not be replaced (" + problem + "); keeping the " +
                   std::to_string(salvaged.size()) + " records that still read in memory only");
        values_ = std::move(salvaged);
        return false;
    }
    Log::Error("KeyValueStore: database " + path_.string() + " is corrupt (" + why + "); kept it as " +
               aside + ", started a fresh one and carried over " + std::to_string(salvaged.size()) +
               " records that still read");
    return true;
}

bool KeyValueStore::ReplaceWithRepaired(const std::filesystem::path& repaired, std::string& aside,
                                        std::string& problem) {
    std::error_code ec;
    aside = FirstFreeName(path_.string() + ".corrupt-" + UtcStamp(),
                          [&](const std::string& name) { return std::filesystem::exists(name, ec); });
    // A second name for the damaged file keeps the store in place until the rename below.
    std::filesystem::create_hard_link(path_, aside, ec);
    if (ec) std::filesystem::rename(path_, aside, ec);
    if (ec) {
        problem = "cannot keep it aside: " + ec.message();
        return false;
    }
    // A journal left beside the damaged file must never be replayed into the repaired one.
    for (const char* suffix : kCompanions) {
        std::filesystem::path companion = path_.string() + suffix;
        if (!std::filesystem::exists(companion, ec)) continue;
        std::filesystem::rename(companion, aside + suffix, ec);
        if (ec && !std::filesystem::remove(companion, ec)) {
            problem = "cannot move " + companion.string() + " aside";
            return false;
        }
    }
    std::filesystem::rename(repaired, path_, ec);
    if (ec) {
        problem = "cannot put the repaired file in place: " + ec.message();
        return false;
    }
    SyncFolder(path_.parent_path());
    return true;
}

void KeyValueStore::RecoverFromAsideCopies() {
    // A store with no records beside damaged copies that hold some: an earlier repair was stopped
    // after the damaged file went aside.
    const std::string prefix = std::string(kFileName) + ".corrupt-";
    std::vector<std::filesystem::path> copies;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path_.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix) || name.ends_with("-journal") || name.ends_with("-wal") ||
            name.ends_with("-shm") || !entry.is_regular_file(ec))
            continue;
        copies.push_back(entry.path());
    }
    if (copies.empty()) return;
    // The newest few, oldest first, so the newest records win.
    std::sort(copies.begin(), copies.end());
    constexpr size_t kCopiesRead = 4;
    if (copies.size() > kCopiesRead) copies.erase(copies.begin(), copies.end() - kCopiesRead);
    std::map<std::string, Value, std::less<>> found;
    for (const auto& copy : copies) SalvageCopy(copy, found);
    if (found.empty()) return;
    for (auto& [key, value] : found) {
        pending_.insert_or_assign(key, true);
        values_.insert_or_assign(key, std::move(value));
    }
    Log::Error("KeyValueStore: " + path_.string() + " holds no records; recovered " +
               std::to_string(values_.size()) + " records from the damaged copies beside it (newest: " +
               copies.back().filename().string() + ")");
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(defaultValue);
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return std::string(defaultValue);
}

int32_t KeyValueStore::GetInt(std::string_view key, int32_t defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    auto* i = std::get_if<int64_t>(&it->second);
    // Values are held as 64-bit integers, so one outside int32_t gives the default instead of
    // being cut: 3000000000 would otherwise become -1294967296.
    if (!i || *i < std::numeric_limits<int32_t>::min() || *i > std::numeric_limits<int32_t>::max())
        return defaultValue;
    return static_cast<int32_t>(*i);
}

// Several sets of one key before a Save leave one pending entry, and just the last value is
// written. Setting an equal value still counts as a change.
void KeyValueStore::SetString(std::string_view key, std::string_view value) {
    values_.insert_or_assign(std::string(key), std::string(value));
    pending_.insert_or_assign(std::string(key), true);
}

void KeyValueStore::SetInt(std::string_view key, int32_t value) {
    values_.insert_or_assign(std::string(key), static_cast<int64_t>(value));
    pending_.insert_or_assign(std::string(key), true);
}

bool KeyValueStore::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

std::vector<std::string> KeyValueStore::KeysStartingWith(std::string_view prefix) const {
    std::vector<std::string> keys;
    // Keys are sorted, so the matches lie together from lower_bound on: with "a", "ab", "abc" and
    // "b", prefix "ab" starts at "ab" and stops at "b". An empty prefix returns the whole map.
    for (auto it = values_.lower_bound(prefix); it != values_.end() && it->first.starts_with(prefix); ++it)
        keys.push_back(it->first);
    return keys;
}

void KeyValueStore::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    // This replaces an earlier set, so a key set and then deleted between saves ends as a delete.
    // Deleting a row that is not in the file still succeeds.
    pending_.insert_or_assign(std::string(key), false);
}

std::string KeyValueStore::KeepAside(std::string_view key, std::string_view what, std::string_view text) {
    const std::string asideKey = FirstFreeName(std::string(key) + "." + std::string(what) + "-" + UtcStamp(),
                                               [&](const std::string& k) { return HasKey(k); });
    SetString(asideKey, text);
    return Save() ? asideKey : std::string();
}

bool KeyValueStore::FailSave(const std::string& why) {
    ++failedSaves_;
    lastSaveError_ = why;
    Log::Error("KeyValueStore: save to " + path_.string() + " failed: " + why);
    return false;
}

bool KeyValueStore::Save() {
    if (pending_.empty()) return true;
    if (!db_) {
        ++failedSaves_;
        lastSaveError_ = "no database file is open";
        Log::Error("KeyValueStore: cannot save, no database file is open");
        return false;
    }
    std::string why;
    // IMMEDIATE takes the write lock now, so a competing writer is met here and not after some
    // rows have been written.
    if (!Exec("BEGIN IMMEDIATE", why)) return FailSave(why);
    bool ok = true;
    // Runs one bound statement and readies it for the next key. The error text is read before the
    // reset, and the bindings are cleared because SQLITE_STATIC lets SQLite use the strings in
    // place without a copy.
    auto step = [&](sqlite3_stmt* stmt) {
        int rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE) why = sqlite3_errmsg(db_);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return rc == SQLITE_DONE;
    };
    for (const auto& [key, isSet] : pending_) {
        if (!isSet) {
            for (sqlite3_stmt* stmt : {erase_, erasePrev_}) {
                sqlite3_bind_text64(stmt, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
                ok = ok && step(stmt);
            }
            if (!ok) break;
            continue;
        }
        // The generation on disk becomes the previous one, unless it is the damaged one.
        if (!damaged_.count(key)) {
            // This has to run before the upsert, which overwrites the row: with 5 stored and 6
            // set, kv_prev receives 5 and kv then receives 6.
            sqlite3_bind_text64(keepPrev_, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
            if (!step(keepPrev_)) {
                ok = false;
                break;
            }
        }
        sqlite3_bind_text64(upsert_, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        const Value& value = values_.find(key)->second;
        if (auto* i = std::get_if<int64_t>(&value)) {
            sqlite3_bind_int64(upsert_, 2, *i);
            // The checksum covers the decimal text, "42" for 42, just as ReadRow rebuilds it on
            // loading.
            sqlite3_bind_int64(upsert_, 3, Checksum(key, false, std::to_string(*i)));
        } else {
            const std::string& s = std::get<std::string>(value);
            sqlite3_bind_text64(upsert_, 2, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
            sqlite3_bind_int64(upsert_, 3, Checksum(key, true, s));
        }
        if (!step(upsert_)) {
            ok = false;
            break;
        }
    }
    if (ok && !Exec("COMMIT", why)) ok = false;
    if (!ok) {
        std::string ignored;
        // Some errors, such as a full disk, can make SQLite roll back by itself, and autocommit is
        // then back on. The separate string keeps a ROLLBACK message from replacing the real
        // reason in why.
        if (!sqlite3_get_autocommit(db_)) Exec("ROLLBACK", ignored);
        return FailSave(why);
    }
    // Both sets are cleared only after the commit, so a failed save can be repeated. Damaged rows
    // have been replaced or deleted by now, and later saves may keep the new ones as previous
    // generations.
    pending_.clear();
    damaged_.clear();
    PersistFiles();
    return true;
}

}  // namespace engine
