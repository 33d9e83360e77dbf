/*
 * Fills in a new install's record and repairs a loaded one, treating a zero msaa or renderDpi as a
 * value that was never stored.
 */
#include "kit/services/SystemServiceSaveData.h"

namespace Orvell::HyperCasual {

SystemServiceSaveData::SystemServiceSaveData(float renderDpi_, bool shadowCascadeEnabled_)
    : vibrationEnabled(true), soundEnabled(true), msaa(1), shadowCascadeEnabled(shadowCascadeEnabled_) {
    if (this->renderDpi == 0) this->renderDpi = renderDpi_;
}

void SystemServiceSaveData::Verify(float defaultRenderDpi) {
    if (msaa == 0) msaa = 1;
    if (renderDpi == 0) renderDpi = defaultRenderDpi;
}

}  // namespace Orvell::HyperCasual
