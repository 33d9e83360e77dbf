/*
 * Stores event rows in a SQLite file and keeps their number bounded. Open prepares one insert and
 * one trim statement, which Append reuses for each row, and Close releases them; a null insert
 * statement means the log is not open, and Append then returns false. Failures are reported
 * through Fail, once per Open. ReadAll stands apart: it reads a given file over its own read-only
 * connection.
 */
#include "engine/sdk/EventLog.h"

#include <sqlite3.h>

#include <system_error>

#include "engine/core/Log.h"
#include "engine/storage/JsonFields.h"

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

bool EventLog::Open(const std::filesystem::path& dataDir) {
    // Lets an open log move to another folder without leaking its handle and statements.
    Close();
    failureLogged_ = false;
    path_ = dataDir / kFileName;
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) {
        Fail("cannot create data folder " + dataDir.string() + ": " + ec.message());
        return false;
    }
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // SQLite usually returns a handle even when opening fails. The message is read from it
        // first, and Close then releases it.
        Fail("cannot open " + path_.string() + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory"));
        Close();
        return false;
    }
    // Waits up to 2000 ms for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(db_, 2000);
    std::string why;
    // Write-ahead log: each row is one cheap commit, and the sqlite3 shell can read while we write.
    if (!Exec(db_, "PRAGMA journal_mode=WAL", why) || !Exec(db_, "PRAGMA synchronous=NORMAL", why) ||
        !Exec(db_, kCreateTable, why)) {
        Fail("cannot prepare " + path_.string() + ": " + why);
        Close();
        return false;
    }
    // Prepared only after the table exists, because preparing looks up its name. The trim removes
    // ids up to the highest minus the bound: with a bound of 1000 and a highest id of 1005, ids up
    // to 5 go and 1000 remain.
    if (sqlite3_prepare_v2(db_, "INSERT INTO events (source, kind, name, params) VALUES (?1, ?2, ?3, ?4)", -1,
                           &insert_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "DELETE FROM events WHERE id <= (SELECT MAX(id) FROM events) - ?1", -1,
                           &trim_, nullptr) != SQLITE_OK) {
        Fail("cannot prepare " + path_.string() + ": " + sqlite3_errmsg(db_));
        Close();
        return false;
    }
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

bool EventLog::Append(std::string_view source, std::string_view kind, std::string_view name,
                      const nlohmann::ordered_json& params) {
    if (!insert_) return false;
    // Null parameters are stored as an empty object, so the column still holds a JSON object.
    std::string paramsText = DumpJson(params.is_null() ? nlohmann::ordered_json::object() : params);
    // SQLITE_STATIC makes SQLite use the caller's bytes without a copy, so they and paramsText
    // must stay alive until the bindings are cleared below. Sizes are passed because a string_view
    // need not end in a zero byte.
    sqlite3_bind_text64(insert_, 1, source.data(), source.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_text64(insert_, 2, kind.data(), kind.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_text64(insert_, 3, name.data(), name.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_text64(insert_, 4, paramsText.data(), paramsText.size(), SQLITE_STATIC, SQLITE_UTF8);
    int rc = sqlite3_step(insert_);
    // Copied before later SQLite calls on this connection can replace the message.
    std::string why = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db_);
    sqlite3_reset(insert_);
    sqlite3_clear_bindings(insert_);
    if (rc != SQLITE_DONE) {
        Fail("cannot append to " + path_.string() + ": " + why);
        return false;
    }
    // One indexed delete per row keeps the table at its bound (also a file left by an older build).
    sqlite3_bind_int64(trim_, 1, maxRows_);
    // The row is already stored, so a failed trim is only reported and the result stays true.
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
