/*
 * Makes the kit's components known to a component registry; it keeps no state and leaves creating
 * them to others.
 */
#include "kit/services/ServicesComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "kit/services/AdService.h"
#include "kit/services/AttributionWrapper.h"
#include "kit/services/CpiTestKit.h"
#include "kit/services/CpiTestKitLauncher.h"
#include "kit/services/DebugMenuBase.h"
#include "kit/services/FpsView.h"
#include "kit/services/GdprDialog.h"
#include "kit/services/HiddenCommand.h"
#include "kit/services/NoConnectionWindow.h"
#include "kit/services/SystemService.h"

namespace Orvell::HyperCasual {

// A new component type of the kit needs its own line here, and its header above, because
// registration goes by type. The calls hand over no instances, so they need neither a
// ServiceContext nor a started SystemService.
void RegisterServicesComponents(engine::ComponentRegistry& registry) {
    registry.Register<SystemService>();
    registry.Register<CpiTestKit>();
    registry.Register<CpiTestKitLauncher>();
    registry.Register<AttributionWrapper>();
    registry.Register<AdService>();
    registry.Register<GdprDialog>();
    registry.Register<FpsView>();
    registry.Register<Orvell::NoConnectionWindow>();
    registry.Register<Orvell::DebugMenuBase>();
    registry.Register<Orvell::HiddenCommand>();
}

}  // namespace Orvell::HyperCasual
