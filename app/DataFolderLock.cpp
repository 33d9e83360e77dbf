/*
 * Takes an exclusive flock on a file in the data folder without waiting; the descriptor kept in
 * fd_ holds the lock until the object is destroyed.
 */
#include "app/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) close(fd_);
}

DataFolderLock::Result DataFolderLock::Acquire(const std::filesystem::path& dataDir, std::string& why) {
    const std::filesystem::path file = dataDir / kFileName;
    fd_ = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        why = std::strerror(errno);
        return Result::Unavailable;
    }
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return Result::Locked;
    // close may overwrite errno, so the flock error is saved first.
    const int error = errno;
    close(fd_);
    fd_ = -1;
    if (error == EWOULDBLOCK) return Result::HeldByAnother;
    why = std::strerror(error);
    return Result::Unavailable;
}
