// _MainTex holds two pinhole images, each of the full width and half the height: the lower half
// from the camera pitched down by a quarter of the total vertical field of view, the upper half from
// the one pitched up. Directions below the horizon read the lower half, the others the upper half;
// both meet at v = 0.5 along the horizon, so the seam is continuous.
//! property _SinFovY_4 0.70710677
//! property _CosFovY_4 0.70710677
//! property _MainTex black
in vec3 v_Direction;

uniform sampler2D _MainTex;
uniform float _SinFovY_4;
uniform float _CosFovY_4;
uniform vec4 u_ScreenParams;

out vec4 o_Color;

void main() {
    vec3 d = normalize(v_Direction);
    float s = _SinFovY_4;
    float c = _CosFovY_4;
    // Each camera: vertical half-angle a quarter of the total, aspect twice the screen's.
    float tanHalf = s / c;
    float aspect = 2.0 * u_ScreenParams.x / u_ScreenParams.y;
    vec3 cam;
    float base;
    if (d.y < 0.0) {
        cam = vec3(d.x, d.y * c + d.z * s, d.z * c - d.y * s);
        base = 0.25;
    } else {
        cam = vec3(d.x, d.y * c - d.z * s, d.z * c + d.y * s);
        base = 0.75;
    }
    if (cam.z <= 1e-4) {
        o_Color = vec4(0.0, 0.0, 0.0, 1.0);
        return;
    }
    vec2 ndc = vec2(cam.x / (cam.z * tanHalf * aspect), cam.y / (cam.z * tanHalf));
    vec2 uv = vec2(0.5 + 0.5 * ndc.x, base + 0.25 * clamp(ndc.y, -1.0, 1.0));
    o_Color = vec4(texture(_MainTex, uv).rgb, 1.0);
}
