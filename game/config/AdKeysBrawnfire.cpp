#include "game/config/AdKeysBrawnfire.h"

#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "engine/storage/Json.h"

namespace {

// A syntax error's text ends with the characters last read, which may be part of a key: drop them.
std::string WithoutReadText(std::string error) {
    if (size_t cut = error.find("; last read"); cut != std::string::npos) error.erase(cut);
    return error;
}

}  // namespace

std::unique_ptr<AdKeysBrawnfire> AdKeysBrawnfire::Load(engine::Resources& resources) {
    std::optional<std::string> text =
        resources.LoadText(kSettingsPath, engine::Resources::IfMissing::LogError);
    if (!text) return std::make_unique<AdKeysBrawnfire>();
    Settings settings;
    std::string error;
    // The message names places, fields and kinds only, never the values.
    if (!engine::FromJson(*text, settings, &error)) {
        engine::Log::Error(std::string("AdKeysBrawnfire: unreadable ") + kSettingsPath + ": " +
                           WithoutReadText(error));
        return std::make_unique<AdKeysBrawnfire>();
    }
    return std::make_unique<AdKeysBrawnfire>(std::move(settings));
}

Orvell::AdKeys::Factory AdKeysBrawnfire::Factory(engine::Resources& resources) {
    return [&resources]() -> std::unique_ptr<Orvell::AdKeys> { return Load(resources); };
}
