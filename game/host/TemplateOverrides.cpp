#include "game/host/TemplateOverrides.h"

#include <fstream>
#include <sstream>

#include "engine/core/Log.h"

bool LoadTemplateOverrides(engine::TemplateLoader& templates, const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        engine::Log::Error("Overrides " + file.string() + ": cannot be read; the templates stay as they are");
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return templates.SetOverrides(text.str(), file.string());
}
