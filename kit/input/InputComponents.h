#pragma once
// The input components of the kit, for templates.
namespace engine {
class ComponentRegistry;
}

namespace Orvell {

void RegisterInputComponents(engine::ComponentRegistry& registry);

}  // namespace Orvell
