#pragma once
namespace engine {
class ComponentRegistry;
class Resources;
class TemplateLoader;
}  // namespace engine

// Every component type and asset loader a game scene's templates use: the engine's, the kit's and
// the game's own. Whatever builds scenes from content (the host, tests, benchmarks) calls this once.
void RegisterAllTypes(engine::ComponentRegistry& registry, engine::Resources& resources,
                      engine::TemplateLoader& templates);
