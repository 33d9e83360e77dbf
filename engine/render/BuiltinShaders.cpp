/*
 * Builds the four engine shaders from GLSL text in string literals, each registered under its
 * "engine/..." name through Shader::FromSource. Uniforms reach the GLSL by name, so the u_ names
 * used here have to match the table in GlDevice.cpp. The "//!" lines are plain comments to GLSL
 * and carry the draw state beside the code they belong to.
 */
#include "engine/render/BuiltinShaders.h"

namespace engine::BuiltinShaders {

namespace {
// Shared by the shaders that only place the mesh and paint one colour.
constexpr const char* kPositionOnlyVertex = R"(
layout(location = 0) in vec4 a_Position;
uniform mat4 u_Model;
uniform mat4 u_ViewProjection;
void main() { gl_Position = u_ViewProjection * u_Model * vec4(a_Position.xyz, 1.0); }
)";
}  // namespace

std::shared_ptr<Shader> Error() {
    return Shader::FromSource("engine/error", kPositionOnlyVertex,
                              R"(
//! cull Off
out vec4 o_Color;
void main() { o_Color = vec4(1.0, 0.0, 1.0, 1.0); }
)");
}

std::shared_ptr<Shader> Depth() {
    return Shader::FromSource("engine/depth", kPositionOnlyVertex,
                              R"(
out vec4 o_Color;
void main() { o_Color = vec4(1.0); }
)");
}

// The mesh's x and y are taken as clip coordinates directly, and z = w = 1 puts every pixel at the
// far depth. The gradient leaves the horizon faster below than above: at d.y = 0.1 the mix is 1 -
// 0.9^3 = 0.27 towards the top colour, at d.y = -0.1 it is 1 - 0.9^8 = 0.57 towards the ground.
std::shared_ptr<Shader> Sky() {
    // Keep the gradient in step with RenderSettings::SkyColor.
    return Shader::FromSource("engine/sky",
                              R"(
layout(location = 0) in vec4 a_Position;
uniform mat4 u_InverseViewProjection;
uniform vec3 u_CameraPosition;
out vec3 v_Direction;
void main() {
    vec4 farPoint = u_InverseViewProjection * vec4(a_Position.xy, 1.0, 1.0);
    vec4 nearPoint = u_InverseViewProjection * vec4(a_Position.xy, -1.0, 1.0);
    v_Direction = farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w;
    gl_Position = vec4(a_Position.xy, 1.0, 1.0);
}
)",
                              R"(
//! cull Off
//! zwrite Off
//! ztest Always
in vec3 v_Direction;
uniform vec3 u_SkyTop;
uniform vec3 u_SkyHorizon;
uniform vec3 u_SkyGround;
out vec4 o_Color;
void main() {
    vec3 d = normalize(v_Direction);
    vec3 c;
    if (d.y >= 0.0) {
        float t = 1.0 - d.y;
        c = mix(u_SkyHorizon, u_SkyTop, 1.0 - t * t * t);
    } else {
        float t = 1.0 + d.y;
        float t2 = t * t;
        float t4 = t2 * t2;
        c = mix(u_SkyHorizon, u_SkyGround, 1.0 - t4 * t4);
    }
    o_Color = vec4(c, 1.0);
}
)");
}

// The matrices still apply, so the caller's mesh and transforms decide which part of the target is
// covered.
std::shared_ptr<Shader> Copy() {
    return Shader::FromSource("engine/copy",
                              R"(
layout(location = 0) in vec4 a_Position;
layout(location = 3) in vec2 a_TexCoord0;
uniform mat4 u_Model;
uniform mat4 u_ViewProjection;
out vec2 v_UV;
void main() {
    v_UV = a_TexCoord0;
    gl_Position = u_ViewProjection * u_Model * vec4(a_Position.xyz, 1.0);
}
)",
                              R"(
//! cull Off
//! zwrite Off
//! ztest Always
in vec2 v_UV;
uniform sampler2D _MainTex;
out vec4 o_Color;
void main() { o_Color = texture(_MainTex, v_UV); }
)");
}

}  // namespace engine::BuiltinShaders
