//! queue Transparent
//! blend Alpha
//! cull Off
//! zwrite Off
//! ztest Always
//! property _Color 1 1 1 1
//! property _ColorMultiplier 1
//! property _MainTex white
in vec2 v_UV;
in vec4 v_Color;

uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float _ColorMultiplier;

out vec4 o_Color;

void main() {
    vec4 t = texture(_MainTex, v_UV) * v_Color;
    o_Color = vec4(t.rgb * _Color.rgb * _ColorMultiplier, t.a * _Color.a);
}
