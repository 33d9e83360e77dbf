// Inspector panels: the lists the immediate-mode toolkit builds, in pixels (origin lower left).
//! queue Overlay
//! blend Alpha
//! cull Off
//! zwrite Off
//! ztest Always
//! property _MainTex white
layout(location = 0) in vec2 a_Position;
layout(location = 2) in vec4 a_Color;
layout(location = 3) in vec2 a_TexCoord0;

uniform mat4 u_ViewProjection;
uniform mat4 u_Model;

out vec4 v_Color;
out vec2 v_TexCoord;

void main() {
    v_Color = a_Color;
    v_TexCoord = a_TexCoord0;
    gl_Position = u_ViewProjection * u_Model * vec4(a_Position, 0.0, 1.0);
}
