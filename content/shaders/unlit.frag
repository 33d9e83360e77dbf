//! queue Geometry
//! property _Color 1 1 1 1
//! property _MainTex white
in vec3 v_WorldPos;
in vec2 v_UV;
in vec4 v_Color;

uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec3 u_CameraPosition;
uniform vec3 u_FogColor;
uniform vec4 u_FogParams;

out vec4 o_Color;

void main() {
    vec4 c = texture(_MainTex, v_UV) * _Color * v_Color;
    float d = length(v_WorldPos - u_CameraPosition);
    float fog = u_FogParams.z * clamp((d - u_FogParams.x) / (u_FogParams.y - u_FogParams.x), 0.0, 1.0);
    o_Color = vec4(mix(c.rgb, u_FogColor, fog), c.a);
}
