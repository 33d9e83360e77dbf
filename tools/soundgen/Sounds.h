#pragma once
// The game's sound effects, each a mono buffer at kRate, peak-normalised and faded to silence.
#include "Dsp.h"

namespace soundgen {

Buffer Explosion(bool big);
Buffer Cannon(double length);
// The base cannon shot played `rate` times faster (shorter and higher), as the game expects: it plays
// this file at pitch p / rate where it would play the base at pitch p, beyond a source's pitch range.
Buffer CannonAtRate(int rate);
Buffer RobotPunch(bool strong);
Buffer Firework();
Buffer SceneChangeSwoosh();
Buffer NewsTitleSting();
Buffer MetalLogoShimmer();

}  // namespace soundgen
