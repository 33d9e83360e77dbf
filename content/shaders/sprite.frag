//! queue Transparent
//! blend Alpha
//! cull Off
//! zwrite Off
//! property _Color 1 1 1 1
//! property _MainTex white
in vec2 v_UV;
in vec4 v_Color;

uniform sampler2D _MainTex;
uniform vec4 _Color;

out vec4 o_Color;

void main() { o_Color = texture(_MainTex, v_UV) * v_Color * _Color; }
