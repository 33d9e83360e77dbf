// Wide-angle projection, evaluated per vertex of the screen grid (a_Position in [-1, 1]^2, drawn as
// it is) and interpolated across each cell. A grid point p, measured in half screen heights from
// the centre, looks along the direction |p| * _RadianPerScreenCoord away from the forward axis
// (azimuthal equidistant). Directions below the horizon are read from the lower half of _MainTex,
// the downward-pitched camera's image, the others from the upper half; both halves meet at v = 0.5
// along the horizon with the same coordinates, so a cell across it interpolates without a seam.
//! cull Off
//! zwrite Off
//! ztest Always
//! property _RadianPerScreenCoord 1.5707964
//! property _SinFovY_4 0.70710677
//! property _CosFovY_4 0.70710677
layout(location = 0) in vec4 a_Position;

uniform vec4 u_ScreenParams;
uniform float _RadianPerScreenCoord;
uniform float _SinFovY_4;
uniform float _CosFovY_4;

out vec2 v_UV;
out float v_Inside;

void main() {
    float screenAspect = u_ScreenParams.x / u_ScreenParams.y;
    vec2 p = vec2(a_Position.x * screenAspect, a_Position.y);
    float len = length(p);
    float theta = len * _RadianPerScreenCoord;
    vec2 xy = len > 1e-6 ? sin(theta) * p / len : vec2(0.0);
    vec3 d = vec3(xy, cos(theta));

    float s = _SinFovY_4;
    float c = _CosFovY_4;
    vec3 cam;
    float base;
    if (d.y < 0.0) {
        cam = vec3(d.x, d.y * c + d.z * s, d.z * c - d.y * s);  // pitched down by the quarter angle
        base = 0.25;
    } else {
        cam = vec3(d.x, d.y * c - d.z * s, d.z * c + d.y * s);  // pitched up
        base = 0.75;
    }
    // Each camera: vertical half-angle a quarter of the total, aspect twice the screen's.
    float tanHalf = s / max(c, 1e-4);
    float z = max(cam.z, 1e-4);
    vec2 ndc = vec2(cam.x / (z * tanHalf * 2.0 * screenAspect), cam.y / (z * tanHalf));
    // Beyond what the cameras cover (only when the output is forced wider than they can fill).
    v_Inside = (cam.z > 1e-4 && abs(ndc.x) <= 1.001) ? 1.0 : 0.0;
    ndc = clamp(ndc, -1.0, 1.0);
    v_UV = vec2(0.5 + 0.5 * ndc.x, base + 0.25 * ndc.y);
    gl_Position = vec4(a_Position.xy, 0.0, 1.0);
}
