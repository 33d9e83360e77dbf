#include "kit/services/ServicesComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "kit/services/AttributionWrapper.h"
#include "kit/services/CpiTestKit.h"
#include "kit/services/CpiTestKitLauncher.h"
#include "kit/services/SystemService.h"

namespace Orvell::HyperCasual {

void RegisterServicesComponents(engine::ComponentRegistry& registry) {
    registry.Register<SystemService>();
    registry.Register<CpiTestKit>();
    registry.Register<CpiTestKitLauncher>();
    registry.Register<AttributionWrapper>();
}

}  // namespace Orvell::HyperCasual
