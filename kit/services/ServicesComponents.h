#pragma once
// The services kit's component types, for templates.
namespace engine {
class ComponentRegistry;
}

namespace Orvell::HyperCasual {

void RegisterServicesComponents(engine::ComponentRegistry& registry);

}  // namespace Orvell::HyperCasual
