// The stand-ins used until the ad service and the overlays are attached.
#include "kit/services/IAdService.h"
#include "kit/services/IOverlayServices.h"

namespace Orvell::HyperCasual {

engine::Routine NoAdService::CoStart(SystemService&, Analytics&, Orvell::AdKeys&) {
    co_return;
}
engine::Routine NoAdService::CoShowInterstitial() {
    co_return;
}
engine::Routine NoAdService::CoShowRewarded() {
    co_return;
}

engine::Routine NoOverlayServices::CoTryShowNoConnectionWindow() {
    co_return;
}
engine::Routine NoOverlayServices::CoShowGdprDialog() {
    co_return;
}
engine::Routine NoOverlayServices::CoRequestReview() {
    co_return;
}

}  // namespace Orvell::HyperCasual
