#pragma once
// The game's sound effects, each a mono buffer at kRate, peak-normalised and faded to silence.
#include "Dsp.h"

namespace soundgen {

Buffer Explosion(bool big);
Buffer Cannon(double length);
Buffer RobotPunch(bool strong);
Buffer Firework();
Buffer SceneChangeSwoosh();
Buffer NewsTitleSting();
Buffer MetalLogoShimmer();

}  // namespace soundgen
