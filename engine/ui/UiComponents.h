#pragma once
// Every UI toolkit component, for templates that build HUDs.
namespace engine {

class ComponentRegistry;
void RegisterUiComponents(ComponentRegistry& registry);

}  // namespace engine
