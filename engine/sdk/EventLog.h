#pragma once
// Where the analytics and attribution stand-ins leave what they were asked to send: one SQLite
// table `events` in the data folder, one row per call, so a run can be read back with
//
//   sqlite3 <data-dir>/analytics.sqlite "SELECT id, source, kind, name, params FROM events"
//
// `params` is a JSON object with the parameters in the order they were given. Every value goes in
// through bound statement parameters; nothing a caller passes becomes part of the SQL text.
//
// The table keeps at most a bounded number of rows; the oldest are dropped first. The write-ahead
// log is checkpointed often and cut back to a small size, and rows are dropped while the disk has
// less than kReserveBytes free: analytics never take the room a save needs.
//
// A damaged file is kept aside as "analytics.sqlite.corrupt-<UTC time>" and a fresh one started. A
// FIFO or device in place of the file or its journals is refused.
//
// Main thread only. When the file cannot be opened or written the stand-ins keep working and the
// rows are dropped (the first failure is logged).
#include <cstdint>
#include <filesystem>
#include <functional>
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

    // Free bytes below which rows are dropped, and the write-ahead log's bounds.
    static constexpr uint64_t kReserveBytes = 2u << 20;
    static constexpr int kCheckpointPages = 64;
    static constexpr int64_t kWalBytesKept = 256 << 10;
    // Free bytes on the data folder's disk; tests replace it.
    void SetFreeSpaceProbe(std::function<uint64_t(const std::filesystem::path&)> probe) {
        freeSpace_ = std::move(probe);
    }

    // Appends one row and commits it. False when the row could not be written.
    bool Append(std::string_view source, std::string_view kind, std::string_view name,
                const nlohmann::ordered_json& params);

    // Every row of a log file in order; empty when the file or table is missing. For tests and tools.
    static std::vector<EventRow> ReadAll(const std::filesystem::path& file);

private:
    enum class OpenResult { Ok, Damaged, Failed };
    OpenResult OpenFile(std::string& why);
    bool Rebuild(const std::string& why);
    bool Insert(std::string_view source, std::string_view kind, std::string_view name,
                const std::string& params, int& rc, std::string& why);
    void Fail(const std::string& what);
    std::function<uint64_t(const std::filesystem::path&)> freeSpace_;
    bool spaceShort_ = false;
    bool rebuilt_ = false;

    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* trim_ = nullptr;
    bool failureLogged_ = false;
    int64_t maxRows_ = kDefaultMaxRows;
};

}  // namespace engine::sdk
