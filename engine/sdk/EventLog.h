#pragma once
// Where the analytics and attribution stand-ins leave what they were asked to send: one SQLite
// table `events` in the data folder, one row per call, so a run can be read back with
//
//   sqlite3 <data-dir>/analytics.sqlite "SELECT id, source, kind, name, params FROM events"
//
// `params` is a JSON object with the parameters in the order they were given. Every value goes in
// through bound statement parameters; nothing a caller passes becomes part of the SQL text.
//
// The table keeps at most a bounded number of rows; the oldest are dropped first.
//
// Main thread only. When the file cannot be opened or written the stand-ins keep working and the
// rows are dropped (the first failure is logged).
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine::sdk {

struct EventRow {
    int64_t id = 0;
    std::string source;  // "cloud" or "attribution"
    std::string kind;    // "event", "user_property", "ad_revenue", "session", ...
    std::string name;
    std::string params;  // JSON object text
};

class EventLog {
public:
    static constexpr const char* kFileName = "analytics.sqlite";

    EventLog() = default;
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // Opens (creating folder, file and table when missing) dataDir/analytics.sqlite.
    bool Open(const std::filesystem::path& dataDir);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    const std::filesystem::path& FilePath() const { return path_; }

    // Rows kept at most: like an SDK queue that has uploaded them, the oldest go first.
    static constexpr int64_t kDefaultMaxRows = 5000;
    void SetMaxRows(int64_t rows) { maxRows_ = rows > 0 ? rows : 1; }

    // Appends one row and commits it. False when the row could not be written.
    bool Append(std::string_view source, std::string_view kind, std::string_view name,
                const nlohmann::ordered_json& params);

    // Every row of a log file in order; empty when the file or table is missing. For tests and tools.
    static std::vector<EventRow> ReadAll(const std::filesystem::path& file);

private:
    void Fail(const std::string& what);

    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* trim_ = nullptr;
    bool failureLogged_ = false;
    int64_t maxRows_ = kDefaultMaxRows;
};

}  // namespace engine::sdk
