/*
 * Creates the game's key set, falling back to empty keys, and shortens secrets for logging.
 */
#include "kit/services/AdKeys.h"

#include "engine/core/Log.h"

namespace Orvell {

std::unique_ptr<AdKeys> AdKeys::Instantiate(const Factory& derivative) {
    if (derivative) {
        if (std::unique_ptr<AdKeys> keys = derivative()) return keys;
    }
    engine::Log::Error("AdKeys の派生クラスが見当たりません。");
    return std::make_unique<AdKeys>();
}

std::string AdKeys::Mask(std::string_view secret) {
    if (secret.empty()) return "(none)";
    // Up to 8 characters nothing is shown; 9 characters show the first 4, as in "abcd***(9
    // chars)".
    size_t shown = secret.size() > 8 ? 4 : 0;
    return std::string(secret.substr(0, shown)) + "***(" + std::to_string(secret.size()) + " chars)";
}

}  // namespace Orvell
