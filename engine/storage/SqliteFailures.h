#pragma once

#include <sqlite3.h>

namespace engine {

// SQLite result codes that come from the machine (a busy lock, no memory, a full disk, no
// permission) and say nothing about the file itself. Any other failure means the file is not
// usable as ours.
inline bool IsEnvironmentFailure(int rc) {
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_INTERRUPT:
            return true;
        default:
            return false;
    }
}

}  // namespace engine
