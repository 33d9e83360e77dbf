// The font atlas (or any image a panel shows) times the vertex colour.
uniform sampler2D _MainTex;

in vec4 v_Color;
in vec2 v_TexCoord;

out vec4 fragColor;

void main() {
    fragColor = texture(_MainTex, v_TexCoord) * v_Color;
}
