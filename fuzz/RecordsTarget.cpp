// Stored records: the game's, the services kit's and the CPI kit's. Whatever the text, reading never
// crashes, and a record that was read writes text that reads back to the same record.
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/storage/Json.h"
#include "fuzz/FuzzTarget.h"
#include "game/rules/SaveData.h"
#include "kit/services/CpiTestKit.h"
#include "kit/services/SystemServiceSaveData.h"

namespace {

template <class Record>
void RoundTrip(std::string_view text) {
    Record record;
    if (engine::FromJsonLenient(text, record) == engine::ReadOutcome::Unreadable) return;
    const std::string written = engine::ToJson(record);
    Record again;
    std::string error;
    if (!engine::FromJson(written, again, &error))
        FuzzFail(("written record does not read back: " + error).c_str());
    if (engine::ToJson(again) != written) FuzzFail("written record reads back as another one");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (engine::Log::SetConsoleEcho(false), true);
    (void)quiet;
    if (size == 0) return 0;
    // The first byte picks the record; the rest is its stored text.
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0:
            RoundTrip<SaveData>(text);
            break;
        case 1:
            RoundTrip<Orvell::HyperCasual::SystemServiceSaveData>(text);
            break;
        default:
            RoundTrip<Orvell::HyperCasual::CpiTestKit::SaveData>(text);
            break;
    }
    return 0;
}
