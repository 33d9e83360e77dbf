// Texture (glyph atlases sample as white with coverage in alpha) times vertex colour times _Color.
uniform sampler2D _MainTex;
uniform vec4 _Color;

in vec4 v_Color;
in vec2 v_TexCoord;

out vec4 fragColor;

void main() {
    fragColor = texture(_MainTex, v_TexCoord) * v_Color * _Color;
}
