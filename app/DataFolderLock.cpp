#include "app/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "engine/sdk/EventLog.h"
#include "engine/storage/KeyValueStore.h"

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) close(fd_);
}

DataFolderLock::Result DataFolderLock::Acquire(const std::filesystem::path& dataDir, std::string& why) {
    fd_ = open(dataDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        why = std::strerror(errno);
        return Result::Unavailable;
    }
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return Result::Locked;
    const int error = errno;
    close(fd_);
    fd_ = -1;
    if (error == EWOULDBLOCK) return Result::HeldByAnother;
    why = std::strerror(error);
    return Result::Unavailable;
}

std::filesystem::path DataFolderLock::FindNonRegularFile(const std::filesystem::path& dataDir) {
    for (const char* base : {engine::KeyValueStore::kFileName, engine::sdk::EventLog::kFileName})
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
            std::filesystem::path file = dataDir / (std::string(base) + suffix);
            std::error_code ec;
            auto st = std::filesystem::status(file, ec);
            if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st) &&
                !std::filesystem::is_directory(st))
                return file;
        }
    return {};
}
