// Wide-angle projection: the screen grid's vertices (a_Position in [-1, 1]^2, drawn as they are)
// get the view direction of an azimuthal equidistant mapping: the angle from the forward axis grows
// by _RadianPerScreenCoord per half screen height of distance from the centre.
//! cull Off
//! zwrite Off
//! ztest Always
//! property _RadianPerScreenCoord 1.5707964
layout(location = 0) in vec4 a_Position;

uniform vec4 u_ScreenParams;
uniform float _RadianPerScreenCoord;

out vec3 v_Direction;

void main() {
    vec2 p = vec2(a_Position.x * u_ScreenParams.x / u_ScreenParams.y, a_Position.y);
    float len = length(p);
    float theta = len * _RadianPerScreenCoord;
    vec2 xy = len > 1e-6 ? sin(theta) * p / len : vec2(0.0);
    v_Direction = vec3(xy, cos(theta));
    gl_Position = vec4(a_Position.xy, 0.0, 1.0);
}
