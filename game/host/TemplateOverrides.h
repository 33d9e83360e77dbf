#pragma once
// Reads an overrides file (the inspector's "save overrides") into the template loader.
#include <filesystem>

#include "engine/scene/Template.h"

// False (logged) when the file cannot be read or is no overrides object; the game goes on without.
bool LoadTemplateOverrides(engine::TemplateLoader& templates, const std::filesystem::path& file);
