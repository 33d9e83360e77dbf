// Lambert lighting from the directional light, ambient, emission, shadows and fog.
//! property _MainTex_ST 1 1 0 0
layout(location = 0) in vec4 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec4 a_Color;
layout(location = 3) in vec2 a_TexCoord0;

uniform mat4 u_Model;
uniform mat4 u_View;
uniform mat4 u_ViewProjection;
uniform mat3 u_NormalMatrix;
uniform vec4 _MainTex_ST;

out vec3 v_WorldPos;
out vec3 v_Normal;
out vec2 v_UV;
out vec4 v_Color;
out float v_ViewDepth;

void main() {
    vec4 world = u_Model * vec4(a_Position.xyz, 1.0);
    v_WorldPos = world.xyz;
    v_Normal = normalize(u_NormalMatrix * a_Normal);
    v_UV = a_TexCoord0 * _MainTex_ST.xy + _MainTex_ST.zw;
    v_Color = a_Color;
    v_ViewDepth = (u_View * world).z;
    gl_Position = u_ViewProjection * world;
}
