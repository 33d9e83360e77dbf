#include "engine/storage/KeyValueStore.h"

#include <sqlite3.h>

#include <ctime>
#include <limits>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {

namespace {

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

// Companion files SQLite keeps next to a database; they belong to the file they sit beside.
constexpr const char* kCompanions[] = {"-journal", "-wal", "-shm"};

}  // namespace

KeyValueStore::~KeyValueStore() {
    Close();
}

bool KeyValueStore::Open(const std::filesystem::path& dataDir) {
    Close();
    path_ = dataDir / kFileName;

    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) {
        Log::Error("KeyValueStore: cannot create data folder " + dataDir.string() + ": " + ec.message());
        return false;
    }

    std::string why;
    OpenResult result = OpenFile(why);
    if (result == OpenResult::Corrupt) {
        CloseFile();
        values_.clear();
        std::string aside;
        if (!MoveAside(aside)) {
            Log::Error("KeyValueStore: database " + path_.string() + " is corrupt (" + why +
                       ") and could not be moved aside; keeping values in memory only");
            return false;
        }
        Log::Error("KeyValueStore: database " + path_.string() + " is corrupt (" + why + "); kept it as " +
                   aside + " and started a fresh one");
        result = OpenFile(why);
    }
    if (result != OpenResult::Ok) {
        CloseFile();
        values_.clear();
        Log::Error("KeyValueStore: cannot open " + path_.string() + ": " + why +
                   "; keeping values in memory only");
        return false;
    }
    return true;
}

void KeyValueStore::Close() {
    if (db_) Save();
    CloseFile();
    values_.clear();
    pending_.clear();
}

void KeyValueStore::CloseFile() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(erase_);
    upsert_ = erase_ = nullptr;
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
    auto failed = [&]() {
        why = sqlite3_errmsg(db_);
        return IsCorruption(sqlite3_errcode(db_)) ? OpenResult::Corrupt : OpenResult::Failed;
    };
    sqlite3_busy_timeout(db_, 2000);

    // Rollback journal with the directory synced too: a commit that returned is on disk.
    if (!Exec("PRAGMA journal_mode=DELETE", why) || !Exec("PRAGMA synchronous=EXTRA", why)) return failed();

    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK) return failed();
    rc = sqlite3_step(check);
    std::string verdict;
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(check, 0);
        verdict = text ? reinterpret_cast<const char*>(text) : "";
    }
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

    if (!Exec("CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value NOT NULL)", why))
        return failed();

    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, value FROM kv", -1, &select, nullptr) != SQLITE_OK) {
        // Our table exists but has another shape: not a file this store wrote.
        why = sqlite3_errmsg(db_);
        return OpenResult::Corrupt;
    }
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        auto keyText = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        std::string key(keyText ? keyText : "", static_cast<size_t>(sqlite3_column_bytes(select, 0)));
        switch (sqlite3_column_type(select, 1)) {
            case SQLITE_INTEGER:
                values_[key] = static_cast<int64_t>(sqlite3_column_int64(select, 1));
                break;
            case SQLITE_TEXT: {
                auto text = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
                values_[key] =
                    std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(select, 1)));
                break;
            }
            default:
                Log::Warning("KeyValueStore: ignoring value of unknown kind under key \"" + key + "\"");
        }
    }
    sqlite3_finalize(select);
    if (rc != SQLITE_DONE) return failed();

    if (sqlite3_prepare_v2(db_,
                           "INSERT INTO kv (key, value) VALUES (?1, ?2) "
                           "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                           -1, &upsert_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "DELETE FROM kv WHERE key = ?1", -1, &erase_, nullptr) != SQLITE_OK) {
        return failed();
    }
    return OpenResult::Ok;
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
    if (!i || *i < std::numeric_limits<int32_t>::min() || *i > std::numeric_limits<int32_t>::max())
        return defaultValue;
    return static_cast<int32_t>(*i);
}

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

void KeyValueStore::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    pending_.insert_or_assign(std::string(key), false);
}

bool KeyValueStore::Save() {
    if (pending_.empty()) return true;
    if (!db_) {
        Log::Error("KeyValueStore: cannot save, no database file is open");
        return false;
    }
    std::string why;
    if (!Exec("BEGIN IMMEDIATE", why)) {
        Log::Error("KeyValueStore: save to " + path_.string() + " failed: " + why);
        return false;
    }
    bool ok = true;
    for (const auto& [key, isSet] : pending_) {
        sqlite3_stmt* stmt = isSet ? upsert_ : erase_;
        sqlite3_bind_text64(stmt, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        if (isSet) {
            const Value& value = values_.find(key)->second;
            if (auto* i = std::get_if<int64_t>(&value)) {
                sqlite3_bind_int64(stmt, 2, *i);
            } else {
                const std::string& s = std::get<std::string>(value);
                sqlite3_bind_text64(stmt, 2, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
            }
        }
        int rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE) why = sqlite3_errmsg(db_);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (rc != SQLITE_DONE) {
            ok = false;
            break;
        }
    }
    if (ok && !Exec("COMMIT", why)) ok = false;
    if (!ok) {
        std::string ignored;
        if (!sqlite3_get_autocommit(db_)) Exec("ROLLBACK", ignored);
        Log::Error("KeyValueStore: save to " + path_.string() + " failed: " + why);
        return false;
    }
    pending_.clear();
    return true;
}

}  // namespace engine
