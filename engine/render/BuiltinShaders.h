#pragma once
// Shaders the renderer cannot do without, kept in code so that a broken content folder still
// gives a picture: the magenta error shader, the shadow caster, the sky gradient and a plain copy.
#include <memory>

#include "engine/render/Shader.h"

namespace engine::BuiltinShaders {

std::shared_ptr<Shader> Error();  // "engine/error": magenta, opaque
std::shared_ptr<Shader> Depth();  // "engine/depth": shadow casters
std::shared_ptr<Shader> Sky();    // "engine/sky": the environment's gradient, at the far plane
std::shared_ptr<Shader> Copy();   // "engine/copy": _MainTex over the target

}  // namespace engine::BuiltinShaders
