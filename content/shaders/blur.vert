// Blurred still of the screen: a quad (UI image or full-screen blit) sampling _MainTex.
layout(location = 0) in vec4 a_Position;
layout(location = 2) in vec4 a_Color;
layout(location = 3) in vec2 a_TexCoord0;

uniform mat4 u_Model;
uniform mat4 u_ViewProjection;

out vec2 v_UV;

void main() {
    v_UV = a_TexCoord0;
    gl_Position = u_ViewProjection * u_Model * vec4(a_Position.xyz, 1.0);
}
