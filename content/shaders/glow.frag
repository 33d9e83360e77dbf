//! queue Transparent
//! blend Additive
//! zwrite Off
//! property _Color 1 1 1 1
//! property _EmissionColor 1 1 1 1
in vec3 v_WorldPos;
in vec2 v_UV;
in vec4 v_Color;

uniform vec4 _Color;
uniform vec4 _EmissionColor;

out vec4 o_Color;

void main() {
    o_Color = vec4(_EmissionColor.rgb * _Color.rgb * v_Color.rgb, 1.0);
}
