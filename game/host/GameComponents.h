#pragma once
namespace engine {
class ComponentRegistry;
}

// Every component type of the game itself, for its templates.
void RegisterGameComponents(engine::ComponentRegistry& registry);
