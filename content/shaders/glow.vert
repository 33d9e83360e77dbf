// The blast sphere of an explosion: adds its glow over what lies behind it; no lighting, no fog.
//! property _MainTex_ST 1 1 0 0
layout(location = 0) in vec4 a_Position;
layout(location = 2) in vec4 a_Color;
layout(location = 3) in vec2 a_TexCoord0;

uniform mat4 u_Model;
uniform mat4 u_ViewProjection;
uniform vec4 _MainTex_ST;

out vec3 v_WorldPos;
out vec2 v_UV;
out vec4 v_Color;

void main() {
    vec4 world = u_Model * vec4(a_Position.xyz, 1.0);
    v_WorldPos = world.xyz;
    v_UV = a_TexCoord0 * _MainTex_ST.xy + _MainTex_ST.zw;
    v_Color = a_Color;
    gl_Position = u_ViewProjection * world;
}
