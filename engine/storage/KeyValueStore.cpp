/*
 * Keeps a key-value map in memory and mirrors it to SQLite. Open runs OpenFile, which checks the
 * file, completes the schema, fills values_ through LoadRows and prepares the statements Save
 * reuses; a corrupt result leads to Salvage, MoveAside and a second OpenFile. Getters read values_
 * alone, while setters change values_ and note the key in pending_, which tells Save what to
 * upsert or delete in one transaction. damaged_ links loading to saving: it marks keys whose
 * stored row must not be copied into kv_prev.
 */
#include "engine/storage/KeyValueStore.h"

#include <sqlite3.h>

#include <ctime>
#include <limits>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/storage/Persist.h"

namespace engine {

namespace {

// Extended result codes carry the primary code in their low byte, so the mask lets variants match
// too: SQLITE_CORRUPT_VTAB is 267, and 267 & 0xff is 11, SQLITE_CORRUPT.
bool IsCorruption(int rc) {
    rc &= 0xff;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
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

constexpr const char* kCreateCurrent =
    "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value NOT NULL, checksum INTEGER)";
constexpr const char* kCreatePrevious =
    "CREATE TABLE IF NOT EXISTS kv_prev (key TEXT PRIMARY KEY NOT NULL, value NOT NULL, checksum INTEGER)";

// One stored row read back: its value when the kind is ours and the checksum (if any) matches.
struct RowCheck {
    bool ok = false;
    std::string problem;
};

// Reads the value at valueColumn and expects its checksum in the next column. out is filled before
// the checksum is compared, so on a mismatch the caller still gets the damaged value to keep
// aside. For a kind other than integer or text, out is left alone.
RowCheck ReadRow(sqlite3_stmt* stmt, const std::string& key, int valueColumn, bool hasChecksum,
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
    // A null checksum counts as a pass, since rows written before the column existed have none
    // until they are next saved.
    if (hasChecksum && sqlite3_column_type(stmt, valueColumn + 1) != SQLITE_NULL &&
        sqlite3_column_int64(stmt, valueColumn + 1) != KeyValueStore::Checksum(key, isText, bytes))
        return {false, "fails its checksum"};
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
    // Close runs before path_ and the failure counters change, so pending changes go to the old
    // file and a failure there does not count against the new one.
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

    std::string why;
    OpenResult result = OpenFile(why);
    if (result == OpenResult::Corrupt) {
        std::map<std::string, Value, std::less<>> salvaged;
        // Salvage needs the handle that OpenFile left open, so it runs before CloseFile, and the
        // file is closed before it is renamed. values_ is emptied because LoadRows may have filled
        // part of it.
        Salvage(salvaged);
        CloseFile();
        values_.clear();
        damaged_.clear();
        std::string aside;
        if (!MoveAside(aside)) {
            Log::Error("KeyValueStore: database " + path_.string() + " is unusable (" + why +
                       ") and could not be moved aside; keeping the " + std::to_string(salvaged.size()) +
                       " records that still read in memory only");
            values_ = std::move(salvaged);
            return false;
        }
        Log::Error("KeyValueStore: database " + path_.string() + " is corrupt (" + why + "); kept it as " +
                   aside + ", started a fresh one and carried over " + std::to_string(salvaged.size()) +
                   " records that still read");
        result = OpenFile(why);
        if (result == OpenResult::Ok) {
            for (auto& [key, value] : salvaged) {
                pending_.insert_or_assign(key, true);
                values_.insert_or_assign(key, std::move(value));
            }
            Save();
        }
    }
    if (result != OpenResult::Ok) {
        CloseFile();
        values_.clear();
        Log::Error("KeyValueStore: cannot open " + path_.string() + ": " + why +
                   "; keeping values in memory only");
        return false;
    }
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
        return OpenResult::Failed;
    }
    // Sorts the connection's latest error: damage leads to salvage and a fresh file, while
    // anything else, such as a lock held too long, leaves the file in place.
    auto failed = [&]() {
        why = sqlite3_errmsg(db_);
        return IsCorruption(sqlite3_errcode(db_)) ? OpenResult::Corrupt : OpenResult::Failed;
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

    // The schema comes first because LoadRows reads the checksum column and kv_prev, which
    // PrepareSchema adds when missing, and the statements below are compiled against them.
    if (!PrepareSchema(why)) return OpenResult::Corrupt;
    OpenResult loaded = LoadRows(why);
    if (loaded != OpenResult::Ok) return loaded;

    // keepPrev_ copies the stored row with its checksum unchanged, and copies nothing for a key
    // that is new. The upsert needs key to be unique in kv, or SQLite refuses to prepare ON
    // CONFLICT(key).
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

bool KeyValueStore::PrepareSchema(std::string& why) {
    if (!Exec(kCreateCurrent, why)) return false;
    // Files from before checksums have kv (key, value) only: give them the column, rows stay as they are.
    bool hasKey = false, hasValue = false, hasChecksum = false;
    sqlite3_stmt* info = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA table_info(kv)", -1, &info, nullptr) != SQLITE_OK) {
        why = sqlite3_errmsg(db_);
        return false;
    }
    // CREATE TABLE IF NOT EXISTS accepts an existing kv of any shape, so the columns are checked
    // by name, which table_info gives in column 1.
    while (sqlite3_step(info) == SQLITE_ROW) {
        std::string column = ColumnBytes(info, 1);
        hasKey |= column == "key";
        hasValue |= column == "value";
        hasChecksum |= column == "checksum";
    }
    sqlite3_finalize(info);
    // Nothing is changed in a file that is not ours.
    if (!hasKey || !hasValue) {
        why = "table kv has columns of another kind";
        return false;
    }
    if (!hasChecksum && !Exec("ALTER TABLE kv ADD COLUMN checksum INTEGER", why)) return false;
    return Exec(kCreatePrevious, why);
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
        if (ReadRow(select, key, 1, true, value).ok) previous[key] = std::move(value);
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
    // Damaged rows are just collected during the scan. They are handled afterwards, when values_
    // holds the intact rows and a clash with an existing aside key can be seen.
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        std::string key = ColumnBytes(select, 0);
        Value value;
        RowCheck row = ReadRow(select, key, 1, true, value);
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
    // Suppose "hp" is damaged and its previous value is 7: the damaged value goes to the aside
    // key, "hp" becomes 7, and both are pending as set. With no previous value, "hp" is erased and
    // pending as deleted, so the next Save removes its row. damaged_ keeps Save from copying the
    // bad row over the good one in kv_prev.
    for (Damaged& d : damaged) {
        std::string asideKey = d.key + ".corrupt-" + stamp;
        for (int n = 2; values_.count(asideKey); ++n)
            asideKey = d.key + ".corrupt-" + stamp + "-" + std::to_string(n);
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

// Adds to out whatever reads, and stops a table at the first error without discarding the rows
// before it. A current record with a bad checksum is skipped, which leaves its previous generation
// in place.
void KeyValueStore::Salvage(std::map<std::string, Value, std::less<>>& out) {
    if (!db_) return;
    auto readAll = [&](const char* sql, bool hasChecksum) {
        sqlite3_stmt* select = nullptr;
        // False means the query did not compile, which is how a kv without the checksum column
        // shows itself and gets the plain query below.
        if (sqlite3_prepare_v2(db_, sql, -1, &select, nullptr) != SQLITE_OK) return false;
        while (sqlite3_step(select) == SQLITE_ROW) {
            std::string key = ColumnBytes(select, 0);
            Value value;
            if (ReadRow(select, key, 1, hasChecksum, value).ok) out[key] = std::move(value);
        }
        sqlite3_finalize(select);
        return true;
    };
    // Previous generations first, so a current record that still reads replaces its predecessor.
    readAll("SELECT key, value, checksum FROM kv_prev", true);
    if (!readAll("SELECT key, value, checksum FROM kv", true)) readAll("SELECT key, value FROM kv", false);
}

bool KeyValueStore::MoveAside(std::string& aside) {
    std::string base = path_.string() + ".corrupt-" + UtcStamp();
    aside = base;
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(aside, ec); ++n) aside = base + "-" + std::to_string(n);
    std::filesystem::rename(path_, aside, ec);
    if (ec) return false;
    // A journal left beside the bad file must not be replayed into the fresh one.
    for (const char* suffix : kCompanions) {
        std::filesystem::path companion = path_.string() + suffix;
        if (!std::filesystem::exists(companion, ec)) continue;
        // The suffix goes after the new name, so the companion still matches the moved database.
        // If it cannot be moved, deleting it also keeps it away from the fresh file.
        std::filesystem::rename(companion, aside + suffix, ec);
        if (ec && !std::filesystem::remove(companion, ec)) return false;
    }
    return true;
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
    std::string base = std::string(key) + "." + std::string(what) + "-" + UtcStamp();
    std::string asideKey = base;
    for (int n = 2; HasKey(asideKey); ++n) asideKey = base + "-" + std::to_string(n);
    SetString(asideKey, text);
    // Save writes all pending changes, not just this copy. If it fails, the copy stays in values_
    // and pending_ for the next try, although the caller gets an empty key.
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
