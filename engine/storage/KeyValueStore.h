#pragma once
// Persistent strings and integers in one SQLite file inside a data folder.
//
// Values live in memory; Set/Delete change only memory until Save() writes every change in one
// transaction and waits until it is on disk. A crash before Save() loses the unsaved changes and
// nothing else. Close() (and the destructor) save what is pending.
//
// A database file that is not readable as ours is moved aside as "store.sqlite.corrupt-<UTC time>"
// (kept for inspection), an error is logged, and a fresh file takes its place. When no file can be
// used at all the store keeps working in memory and Save() reports false with a logged error.
//
// Main thread only. The owner (the app) opens it and hands a plain pointer to whoever needs it.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class KeyValueStore {
public:
    static constexpr const char* kFileName = "store.sqlite";

    KeyValueStore() = default;
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // Opens (creating folder and file when missing) dataDir/store.sqlite and loads every value.
    // False when no usable file could be had; the store then works in memory only.
    bool Open(const std::filesystem::path& dataDir);
    // Saves pending changes, then closes. The in-memory values are dropped.
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    const std::filesystem::path& FilePath() const { return path_; }

    // A key holds either a string or an integer; asking for the other kind gives the default.
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
    void SetString(std::string_view key, std::string_view value);
    void SetInt(std::string_view key, int32_t value);
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);

    // Commits every change since the last Save to disk (fsync'ed). True on success, or when
    // nothing changed; on failure logs an error and keeps the changes for the next Save.
    bool Save();
    bool HasUnsavedChanges() const { return !pending_.empty(); }

private:
    using Value = std::variant<int64_t, std::string>;
    enum class OpenResult { Ok, Corrupt, Failed };

    OpenResult OpenFile(std::string& why);
    void CloseFile();
    bool MoveAside(std::string& aside);
    bool Exec(const char* sql, std::string& why);

    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    std::map<std::string, Value, std::less<>> values_;
    // Keys changed since the last Save; true when the key was set, false when deleted.
    std::map<std::string, bool, std::less<>> pending_;
};

}  // namespace engine
