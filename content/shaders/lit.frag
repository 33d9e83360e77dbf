//! queue Geometry
//! property _Color 1 1 1 1
//! property _EmissionColor 0 0 0 0
//! property _MainTex white
in vec3 v_WorldPos;
in vec3 v_Normal;
in vec2 v_UV;
in vec4 v_Color;
in float v_ViewDepth;

uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _EmissionColor;

uniform vec3 u_CameraPosition;
uniform vec3 u_LightDirection;
uniform vec3 u_LightColor;
uniform vec3 u_AmbientColor;
uniform vec3 u_FogColor;
uniform vec4 u_FogParams;

uniform sampler2DShadow u_ShadowMap;
uniform mat4 u_ShadowMatrix[4];
uniform vec4 u_CascadeSplits;
uniform vec4 u_ShadowParams;
uniform vec4 u_ShadowNormalOffset;

out vec4 o_Color;

// 1 where the light reaches, down to 1 - strength in full shadow.
float ShadowFactor(vec3 worldPos, vec3 normal, float viewDepth) {
    int count = int(u_ShadowParams.y);
    if (count == 0 || u_ShadowParams.x <= 0.0 || viewDepth > u_ShadowParams.z) return 1.0;
    int c = 0;
    if (viewDepth > u_CascadeSplits.x) c = 1;
    if (viewDepth > u_CascadeSplits.y) c = 2;
    if (viewDepth > u_CascadeSplits.z) c = 3;
    c = min(c, count - 1);
    vec3 p = worldPos + normal * u_ShadowNormalOffset[c];
    vec3 s = (u_ShadowMatrix[c] * vec4(p, 1.0)).xyz;
    vec2 texel = 1.0 / vec2(textureSize(u_ShadowMap, 0));
    float lit = 0.0;
    lit += texture(u_ShadowMap, vec3(s.xy + vec2(-0.5, -0.5) * texel, s.z));
    lit += texture(u_ShadowMap, vec3(s.xy + vec2(0.5, -0.5) * texel, s.z));
    lit += texture(u_ShadowMap, vec3(s.xy + vec2(-0.5, 0.5) * texel, s.z));
    lit += texture(u_ShadowMap, vec3(s.xy + vec2(0.5, 0.5) * texel, s.z));
    lit *= 0.25;
    // Fade out over the last tenth of the shadow distance instead of ending at a hard line.
    float fade = clamp((u_ShadowParams.z - viewDepth) / (0.1 * u_ShadowParams.z), 0.0, 1.0);
    return mix(1.0, lit, u_ShadowParams.x * fade);
}

void main() {
    vec4 albedo = texture(_MainTex, v_UV) * _Color * v_Color;
    vec3 n = normalize(v_Normal);
    if (!gl_FrontFacing) n = -n;
    vec3 l = normalize(u_LightDirection);
    float ndl = max(dot(n, l), 0.0);
    float shadow = ndl > 0.0 ? ShadowFactor(v_WorldPos, n, v_ViewDepth) : 1.0;
    vec3 color = albedo.rgb * (u_AmbientColor + u_LightColor * (ndl * shadow)) + _EmissionColor.rgb;
    float d = length(v_WorldPos - u_CameraPosition);
    float fog = u_FogParams.z * clamp((d - u_FogParams.x) / (u_FogParams.y - u_FogParams.x), 0.0, 1.0);
    o_Color = vec4(mix(color, u_FogColor, fog), albedo.a);
}
