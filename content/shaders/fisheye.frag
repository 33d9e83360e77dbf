// Samples the two-camera texture where the grid's vertices said; see fisheye.vert.
//! property _MainTex black
in vec2 v_UV;
in float v_Inside;

uniform sampler2D _MainTex;

out vec4 o_Color;

void main() {
    o_Color = vec4(texture(_MainTex, v_UV).rgb * v_Inside, 1.0);
}
