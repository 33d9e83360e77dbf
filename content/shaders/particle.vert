// One triangle per particle. All three vertices carry the particle: a_Position.xyz is its centre in
// world space (the node's transform is not applied), a_Position.w its radius; a_Normal is the
// one-hot corner id (1,0,0), (0,1,0), (0,0,1). The corners are placed around the centre facing the
// camera so that the triangle holds a disc of the radius.
//! property _ScaleFactor 0
layout(location = 0) in vec4 a_Position;
layout(location = 1) in vec4 a_Normal;
layout(location = 2) in vec4 a_Color;

uniform mat4 u_View;
uniform mat4 u_Projection;
// Pixels per world unit at a view depth of 1: keeps far particles at least a pixel or two wide.
uniform float _ScaleFactor;

out vec4 v_Color;
out vec2 v_Corner;
out float v_Coverage;

void main() {
    vec4 viewPos = u_View * vec4(a_Position.xyz, 1.0);
    float r = a_Position.w;
    float minR = _ScaleFactor > 0.0 ? 1.5 * max(viewPos.z, 0.001) / _ScaleFactor : 0.0;
    float drawR = r > 0.0 ? max(r, minR) : 0.0;
    v_Coverage = drawR > 0.0 ? r / drawR : 0.0;
    vec2 corner = a_Normal.x * vec2(0.0, 2.0) + a_Normal.y * vec2(1.7320508, -1.0) + a_Normal.z * vec2(-1.7320508, -1.0);
    v_Corner = corner;
    v_Color = a_Color;
    gl_Position = u_Projection * (viewPos + vec4(corner * drawR, 0.0, 0.0));
}
