// Sum of 64 taps: tap i reads _MainTex moved by _Samples[i].xy (texture coordinates) with weight
// _Samples[i].z; _ColorOffset is added and the result clamped (its alpha of 255 makes it opaque).
//! cull Off
//! zwrite Off
//! ztest Always
//! property _ColorOffset 0 0 0 255
in vec2 v_UV;

uniform sampler2D _MainTex;
uniform vec4 _Samples[64];
uniform vec4 _ColorOffset;

out vec4 o_Color;

void main() {
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 64; ++i) sum += texture(_MainTex, v_UV + _Samples[i].xy) * _Samples[i].z;
    o_Color = clamp(sum + _ColorOffset, 0.0, 1.0);
}
