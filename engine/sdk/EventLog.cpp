#include "engine/sdk/EventLog.h"

#include <sqlite3.h>

#include <climits>
#include <ctime>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/storage/AsideName.h"
#include "engine/storage/JsonFields.h"
#include "engine/storage/SqliteFailures.h"

namespace engine::sdk {

namespace {

bool Exec(sqlite3* db, const char* sql, std::string& why) {
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    // The text is copied before the message is freed; SQLite allocated it, so only sqlite3_free
    // may release it.
    if (rc != SQLITE_OK) why = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return rc == SQLITE_OK;
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
    // The text is fetched before its byte count, so the count refers to the UTF-8 form. A NULL
    // column gives an empty string.
    auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
}

// AUTOINCREMENT never hands out an id again, so ids keep rising while old rows are trimmed, which
// the trim by highest id depends on.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS events ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "source TEXT NOT NULL, "
    "kind TEXT NOT NULL, "
    "name TEXT NOT NULL, "
    "params TEXT NOT NULL)";

}  // namespace

EventLog::~EventLog() {
    Close();
}

namespace {

// The event log also passes over a read-only file: analytics may simply go unrecorded, while the
// player's store treats a file it cannot write as one to repair.
bool IsPassing(int rc) {
    return IsEnvironmentFailure(rc) || (rc & 0xff) == SQLITE_READONLY;
}

uint64_t FreeBytes(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::space_info info = std::filesystem::space(folder, ec);
    return ec ? UINT64_MAX : info.available;
}

constexpr const char* kSuffixes[] = {"", "-journal", "-wal", "-shm"};

}  // namespace

bool EventLog::Open(const std::filesystem::path& dataDir) {
    Close();
    failureLogged_ = false;
    spaceShort_ = false;
    rebuilt_ = false;
    path_ = dataDir / kFileName;
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) {
        Fail("cannot create data folder " + dataDir.string() + ": " + ec.message());
        return false;
    }
    for (const char* suffix : kSuffixes) {
        std::filesystem::path file = path_.string() + suffix;
        auto st = std::filesystem::status(file, ec);
        if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st) &&
            !std::filesystem::is_directory(st)) {
            Fail(file.string() + " is not a regular file");
            return false;
        }
    }
    std::string why;
    OpenResult result = OpenFile(why);
    if (result == OpenResult::Damaged) return Rebuild(why);
    if (result == OpenResult::Failed) {
        Fail("cannot open " + path_.string() + ": " + why);
        Close();
        return false;
    }
    return true;
}

EventLog::OpenResult EventLog::OpenFile(std::string& why) {
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        return IsPassing(rc) ? OpenResult::Failed : OpenResult::Damaged;
    }
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_busy_timeout(db_, 2000);
    auto failed = [&]() {
        if (why.empty()) why = sqlite3_errmsg(db_);
        return IsPassing(sqlite3_errcode(db_)) ? OpenResult::Failed : OpenResult::Damaged;
    };
    // Write-ahead log: each row is one cheap commit, and the sqlite3 shell can read while we write.
    // Checkpointed every few pages and cut back after each, so it stays small beside the file.
    const std::string bounds = "PRAGMA wal_autocheckpoint=" + std::to_string(kCheckpointPages) +
                               "; PRAGMA journal_size_limit=" + std::to_string(kWalBytesKept);
    if (!Exec(db_, "PRAGMA journal_mode=WAL", why) || !Exec(db_, "PRAGMA synchronous=NORMAL", why) ||
        !Exec(db_, bounds.c_str(), why))
        return failed();
    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA quick_check(1)", -1, &check, nullptr) != SQLITE_OK) return failed();
    rc = sqlite3_step(check);
    std::string verdict = rc == SQLITE_ROW ? ColumnText(check, 0) : "";
    sqlite3_finalize(check);
    if (rc != SQLITE_ROW) return failed();
    if (verdict != "ok") {
        why = "quick check: " + verdict.substr(0, 160);
        return OpenResult::Damaged;
    }
    if (!Exec(db_, kCreateTable, why)) return failed();
    if (sqlite3_prepare_v2(db_, "INSERT INTO events (source, kind, name, params) VALUES (?1, ?2, ?3, ?4)", -1,
                           &insert_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "DELETE FROM events WHERE id <= (SELECT MAX(id) FROM events) - ?1", -1,
                           &trim_, nullptr) != SQLITE_OK) {
        // A table of another shape: not a file we wrote.
        return failed();
    }
    return OpenResult::Ok;
}

bool EventLog::Rebuild(const std::string& why) {
    Close();
    rebuilt_ = true;
    std::error_code ec;
    const std::string aside =
        FirstFreeName(path_.string() + ".corrupt-" + UtcStamp(),
                      [&](const std::string& name) { return std::filesystem::exists(name, ec); });
    for (const char* suffix : kSuffixes) {
        std::filesystem::path file = path_.string() + suffix;
        if (!std::filesystem::exists(file, ec)) continue;
        std::filesystem::rename(file, aside + suffix, ec);
        if (ec && !std::filesystem::remove(file, ec)) {
            Fail(path_.string() + " is damaged (" + why + ") and could not be moved aside");
            return false;
        }
    }
    std::string again;
    if (OpenFile(again) != OpenResult::Ok) {
        Fail(path_.string() + " is damaged (" + why + ") and a fresh one could not be made: " + again);
        Close();
        return false;
    }
    Log::Error("EventLog: " + path_.string() + " is damaged (" + why + "); kept it as " + aside +
               " and started a fresh one");
    return true;
}

void EventLog::Close() {
    // Statements go before their connection. Finalizing null does nothing, and the pointers are
    // reset, so Close may run twice or after a partly failed Open.
    sqlite3_finalize(insert_);
    sqlite3_finalize(trim_);
    insert_ = trim_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void EventLog::Fail(const std::string& what) {
    if (failureLogged_) return;
    failureLogged_ = true;
    Log::Error("EventLog: " + what + "; analytics rows are not recorded");
}

bool EventLog::Insert(std::string_view source, std::string_view kind, std::string_view name,
                      const std::string& params, int& rc, std::string& why) {
    sqlite3_bind_text64(insert_, 1, source.data(), source.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_text64(insert_, 2, kind.data(), kind.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_text64(insert_, 3, name.data(), name.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_text64(insert_, 4, params.data(), params.size(), SQLITE_STATIC, SQLITE_UTF8);
    rc = sqlite3_step(insert_);
    why = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db_);
    sqlite3_reset(insert_);
    sqlite3_clear_bindings(insert_);
    return rc == SQLITE_DONE;
}

bool EventLog::Append(std::string_view source, std::string_view kind, std::string_view name,
                      const nlohmann::ordered_json& params) {
    if (!insert_) return false;
    // The save comes first: while the disk is nearly full no row is written, and the log gives its
    // room back.
    const uint64_t free = freeSpace_ ? freeSpace_(path_.parent_path()) : FreeBytes(path_.parent_path());
    if (free < kReserveBytes) {
        if (!spaceShort_) {
            spaceShort_ = true;
            sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
            Log::Error("EventLog: only " + std::to_string(free >> 10) + " KB free beside " + path_.string() +
                       "; analytics rows are dropped until there is room again");
        }
        return false;
    }
    if (spaceShort_) {
        spaceShort_ = false;
        Log::Info("EventLog: room again beside " + path_.string() + "; analytics rows are recorded");
    }
    std::string paramsText = DumpJson(params.is_null() ? nlohmann::ordered_json::object() : params);
    int rc = SQLITE_OK;
    std::string why;
    bool ok = Insert(source, kind, name, paramsText, rc, why);
    // A file damaged while we run is kept aside once and a fresh one takes the row.
    if (!ok && !IsPassing(rc) && !rebuilt_ && Rebuild(why))
        ok = insert_ && Insert(source, kind, name, paramsText, rc, why);
    if (!ok) {
        if ((rc & 0xff) == SQLITE_FULL)
            sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        Fail("cannot append to " + path_.string() + ": " + why);
        return false;
    }
    // One indexed delete per row keeps the table at its bound (also a file left by an older build).
    sqlite3_bind_int64(trim_, 1, maxRows_);
    if (sqlite3_step(trim_) != SQLITE_DONE)
        Fail("cannot trim " + path_.string() + ": " + sqlite3_errmsg(db_));
    sqlite3_reset(trim_);
    return true;
}

std::vector<EventRow> EventLog::ReadAll(const std::filesystem::path& file) {
    std::vector<EventRow> rows;
    std::error_code ec;
    // A missing file, one that cannot be opened and one without the table all give an empty list;
    // the caller cannot tell them apart from an empty log.
    if (!std::filesystem::exists(file, ec)) return rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        if (db) sqlite3_close_v2(db);
        return rows;
    }
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT id, source, kind, name, params FROM events ORDER BY id", -1, &select,
                           nullptr) == SQLITE_OK) {
        // Stops at the end or at the first error, so rows read before an error are still returned.
        while (sqlite3_step(select) == SQLITE_ROW) {
            EventRow row;
            row.id = sqlite3_column_int64(select, 0);
            row.source = ColumnText(select, 1);
            row.kind = ColumnText(select, 2);
            row.name = ColumnText(select, 3);
            row.params = ColumnText(select, 4);
            rows.push_back(std::move(row));
        }
    }
    sqlite3_finalize(select);
    sqlite3_close_v2(db);
    return rows;
}

}  // namespace engine::sdk
