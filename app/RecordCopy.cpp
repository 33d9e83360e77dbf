#include "app/RecordCopy.h"

#include <string>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/storage/KeyValueStore.h"

namespace fs = std::filesystem;

fs::path MakeRecordCopy(const fs::path& dataDir) {
    const fs::path copy = dataDir / "level-start";
    std::error_code ec;
    fs::remove_all(copy, ec);
    fs::create_directories(copy, ec);
    // The store and its rollback journal, when one was left behind, travel together.
    for (const std::string suffix : {"", "-journal"}) {
        const fs::path from = dataDir / (std::string(engine::KeyValueStore::kFileName) + suffix);
        if (!ec && fs::exists(from, ec))
            fs::copy_file(from, copy / from.filename(), fs::copy_options::overwrite_existing, ec);
    }
    if (ec) {
        // Better no designer run than one that writes over the player's progress.
        engine::Log::Error("--level: the record could not be copied to " + copy.string() + " (" +
                           ec.message() + "); it starts from an empty record there");
        fs::remove_all(copy, ec);
        fs::create_directories(copy, ec);
    }
    engine::Log::Info("--level: playing on a copy of the record in " + copy.string());
    return copy;
}
