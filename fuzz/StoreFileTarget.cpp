// The store file: whatever bytes lie in store.sqlite, opening it never crashes or hangs, and a store
// that opened keeps what is saved into it (a damaged file is repaired, never written into broken).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/storage/KeyValueStore.h"
#include "fuzz/FuzzTarget.h"

namespace fs = std::filesystem;

namespace {

const fs::path& Folder() {
    static const fs::path folder = [] {
        std::string base = fs::exists("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string();
        std::string pattern = base + "/brawnfire-fuzz-store.XXXXXX";
        if (!mkdtemp(pattern.data())) FuzzFail("cannot make a temporary folder");
        return fs::path(pattern);
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (engine::Log::SetConsoleEcho(false), true);
    (void)quiet;
    const fs::path& dir = Folder();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) fs::remove_all(entry.path(), ec);
    {
        std::ofstream out(dir / engine::KeyValueStore::kFileName, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    {
        engine::KeyValueStore store;
        if (!store.Open(dir)) return 0;
        store.SetInt("fuzz.after", 1);
        if (!store.Save()) FuzzFail("a store that opened could not save");
    }
    engine::KeyValueStore again;
    if (!again.Open(dir)) FuzzFail("a store that saved does not open again");
    if (again.GetInt("fuzz.after") != 1) FuzzFail("a saved value is gone after reopening");
    return 0;
}
