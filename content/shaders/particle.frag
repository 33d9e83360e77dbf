//! queue Transparent
//! blend Alpha
//! cull Off
//! zwrite Off
//! property _Color 1 1 1 1
in vec4 v_Color;
in vec2 v_Corner;
in float v_Coverage;

uniform vec4 _Color;

out vec4 o_Color;

void main() {
    float d = length(v_Corner);
    float a = v_Color.a * _Color.a * v_Coverage * (1.0 - smoothstep(0.75, 1.0, d));
    if (a <= 0.0) discard;
    o_Color = vec4(v_Color.rgb * _Color.rgb, a);
}
