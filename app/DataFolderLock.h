#pragma once
// One running game per data folder: an advisory lock on a file inside it. The kernel drops the lock
// when the process ends in any way, so a crashed game never leaves a lock that blocks the next one.
#include <filesystem>
#include <string>

class DataFolderLock {
public:
    enum class Result { Locked, HeldByAnother, Unavailable };

    static constexpr const char* kFileName = "brawnfire.lock";

    DataFolderLock() = default;
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // Unavailable (with the reason in why) when the lock file cannot be made, e.g. a read-only folder.
    Result Acquire(const std::filesystem::path& dataDir, std::string& why);

private:
    int fd_ = -1;
};
