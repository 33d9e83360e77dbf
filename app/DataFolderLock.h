#pragma once
// One running game per data folder: an advisory lock on the folder itself. The kernel drops the lock
// when the process ends in any way, so a crashed game never leaves a lock that blocks the next one,
// and no file inside the folder can be removed or replaced to let a second game in.
#include <filesystem>
#include <string>

class DataFolderLock {
public:
    enum class Result { Locked, HeldByAnother, Unavailable };

    DataFolderLock() = default;
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // Unavailable (with the reason in why) when the folder cannot be opened or locked.
    Result Acquire(const std::filesystem::path& dataDir, std::string& why);

    // The first of the game's files in dataDir (store, analytics and their journals) that exists as a
    // FIFO, device or socket (a FIFO would block the game for ever); empty when there is none. A folder
    // in a file's place only makes its saves fail, which the run reports.
    static std::filesystem::path FindNonRegularFile(const std::filesystem::path& dataDir);

private:
    int fd_ = -1;
};
