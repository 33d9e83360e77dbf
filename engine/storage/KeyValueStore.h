#pragma once
// Persistent strings and integers in one SQLite file inside a data folder.
//
// Values live in memory; Set/Delete change only memory until Save() writes every change in one
// transaction and waits until it is on disk. A crash before Save() loses the unsaved changes and
// nothing else. Close() (and the destructor) save what is pending.
//
// Every record carries a checksum, and the file keeps the previous saved generation of each key
// (table kv_prev). A record that fails its checksum at open is kept aside under
// "<key>.corrupt-<UTC time>" and the previous generation is used instead (logged), so random damage
// costs at most the last save. Files written before checksums existed read as they are.
//
// A file that is not usable as ours (not a database, fails a full integrity check, opens read-only,
// any schema object we did not create, a record of a kind we never write) is kept aside as
// "store.sqlite.corrupt-<UTC time>", the records that still read and pass their checksums (read from
// the raw pages when SQLite cannot read the file) are carried into a fresh file, and an error is
// logged. The fresh file is written beside the damaged one and renamed into place, so a game stopped
// during the repair never finds an empty store; a store with no records beside damaged copies is
// refilled from them. When no file can be used at all the store keeps what it could read in memory
// and Save() reports false with a logged error. A FIFO or device in place of the file or its journal
// is refused (logged, memory only).
//
// Main thread only. The owner (the app) opens it and hands a plain pointer to whoever needs it.
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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
    // Every key that begins with prefix, in key order (finds copies kept aside).
    std::vector<std::string> KeysStartingWith(std::string_view prefix) const;
    void DeleteKey(std::string_view key);

    // Stores text that a reader could not use under "<key>.<what>-<UTC time>" (a key that never
    // overwrites an earlier copy) and saves at once. Returns the key used; empty when the save failed.
    std::string KeepAside(std::string_view key, std::string_view what, std::string_view text);

    // Commits every change since the last Save to disk (fsync'ed). True on success, or when
    // nothing changed; on failure logs an error and keeps the changes for the next Save.
    bool Save();
    bool HasUnsavedChanges() const { return !pending_.empty(); }
    // Saves that failed since Open, and the reason of the last one.
    int FailedSaves() const { return failedSaves_; }
    const std::string& LastSaveError() const { return lastSaveError_; }

    // Checksum of one record as stored beside it (FNV-1a over kind, key and value).
    static int64_t Checksum(std::string_view key, bool isText, std::string_view valueBytes);

private:
    using Value = std::variant<int64_t, std::string>;
    enum class OpenResult { Ok, Corrupt, Failed };

    struct Schema {
        bool hasCurrent = false;
        bool hasChecksum = false;
        bool hasPrevious = false;
    };

    OpenResult OpenFile(std::string& why);
    // False (why set) when the file holds anything this store did not create.
    bool CheckSchema(Schema& schema, std::string& why);
    // Creates the tables of a fresh file, or brings a file of the earlier format up to this one.
    bool Upgrade(const Schema& schema, std::string& why);
    OpenResult LoadRows(std::string& why);
    // Best-effort read of every record that passes its checksum, from a file that may be damaged.
    void Salvage(std::map<std::string, Value, std::less<>>& out);
    static void SalvageCopy(const std::filesystem::path& file,
                            std::map<std::string, Value, std::less<>>& out);
    bool Repair(const std::string& why);
    bool ReplaceWithRepaired(const std::filesystem::path& repaired, std::string& aside, std::string& problem);
    void RecoverFromAsideCopies();
    std::filesystem::path RepairPath() const;
    static void RemoveWithCompanions(const std::filesystem::path& file);
    void CloseFile();
    bool Exec(const char* sql, std::string& why);
    bool FailSave(const std::string& why);

    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    sqlite3_stmt* erasePrev_ = nullptr;
    sqlite3_stmt* keepPrev_ = nullptr;
    std::map<std::string, Value, std::less<>> values_;
    // Keys changed since the last Save; true when the key was set, false when deleted.
    std::map<std::string, bool, std::less<>> pending_;
    // Keys whose stored row is damaged: the next Save must not keep it as the previous generation.
    std::set<std::string, std::less<>> damaged_;
    int failedSaves_ = 0;
    std::string lastSaveError_;
};

}  // namespace engine
