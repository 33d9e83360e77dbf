#pragma once
// Shaders are assets: content/shaders/<name>.vert and <name>.frag, written once without a version
// line for both GLSL 3.30 core and GLSL ES 3.00; the loader prepends "#version 330 core" or
// "#version 300 es" plus default precisions.
//
// What the engine provides to every shader (declare only what you use):
//   inputs   layout(location = N) in ...: a_Position 0, a_Normal 1, a_Color 2, a_TexCoord0 3,
//            a_TexCoord1 4, a_Tangent 5, a_Custom0..3 6..9 (missing attributes read as colour
//            (1,1,1,1), normal (0,0,-1), others 0)
//   matrices u_Model, u_View, u_Projection, u_ViewProjection (mat4), u_NormalMatrix (mat3)
//   camera   u_CameraPosition (vec3), u_ScreenParams (vec4: target width, height, 1/width, 1/height)
//   light    u_LightDirection (vec3, towards the light), u_LightColor (vec3, colour x intensity),
//            u_AmbientColor (vec3)
//   fog      u_FogColor (vec3), u_FogParams (vec4: start, end, 1 when on else 0, 0)
//   shadows  u_ShadowMap (sampler2DShadow atlas), u_ShadowMatrix[4] (world -> atlas uv + depth),
//            u_CascadeSplits (vec4: far view depth of each cascade), u_ShadowParams (vec4: strength,
//            cascade count (0: no shadows), shadow distance, 0), u_ShadowNormalOffset (vec4: world
//            offset along the normal per cascade); the depth bias is inside u_ShadowMatrix; lit.frag
//            shows their use
//   sky      u_SkyTop, u_SkyHorizon, u_SkyGround (vec3), u_InverseViewProjection (mat4)
//   time     u_Time (vec4: seconds, sin, cos, frame)
// Any other uniform is a material property looked up by its name ("_Color", "_MainTex", ...);
// a uniform array "_Samples[64]" is the material's vector array "_Samples".
//
// Lines starting with "//!" set render state and property defaults:
//   //! queue Geometry | Transparent | Overlay | <number>
//   //! blend Off | Alpha | Premultiplied | Additive | Multiply
//   //! cull Back | Front | Off        //! zwrite On | Off        //! ztest LEqual | Less | Always
//   //! property _Color 1 1 1 1        //! property _Glossiness 0.5       //! property _MainTex white
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/GpuHandles.h"

namespace engine {

enum class BlendMode { Off, Alpha, Premultiplied, Additive, Multiply };
enum class CullMode { Back, Front, Off };
enum class DepthTest { LessEqual, Less, Always };

namespace RenderQueue {
inline constexpr int Background = 1000;
inline constexpr int Geometry = 2000;
inline constexpr int AlphaTest = 2450;
inline constexpr int Transparent = 3000;  // drawn back to front, after every opaque draw
inline constexpr int Overlay = 4000;
inline constexpr int FirstTransparent = 2501;
}  // namespace RenderQueue

struct RenderState {
    int queue = RenderQueue::Geometry;
    BlendMode blend = BlendMode::Off;
    CullMode cull = CullMode::Back;
    bool zWrite = true;
    DepthTest zTest = DepthTest::LessEqual;
};

struct ShaderPropertyDefault {
    std::string name;
    float value[4] = {0, 0, 0, 0};
    std::string texture;  // "white", "black"; empty for non-textures
};

enum class ShaderStage { Vertex, Fragment };

class Shader {
public:
    Shader() = default;
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // In-code shader (no files).
    static std::shared_ptr<Shader> FromSource(std::string name, std::string vertexBody,
                                              std::string fragmentBody);

    const std::string& Name() const { return name_; }
    const std::string& VertexBody() const { return vertex_; }
    const std::string& FragmentBody() const { return fragment_; }
    // Files it came from (empty for in-code shaders); compile errors name them.
    const std::string& VertexPath() const { return vertexPath_; }
    const std::string& FragmentPath() const { return fragmentPath_; }
    // A file was missing or unreadable: drawn with the magenta error shader.
    bool LoadFailed() const { return loadFailed_; }

    const RenderState& State() const { return state_; }
    const std::vector<ShaderPropertyDefault>& Defaults() const { return defaults_; }
    const ShaderPropertyDefault* FindDefault(std::string_view name) const;

    // Body with the version line and precisions for the context in front, and a #line so that
    // error line numbers match the file.
    static std::string Compose(std::string_view body, ShaderStage stage, bool gles);

    GpuProgram& Gpu() const { return gpu_; }

private:
    friend class ShaderLibrary;
    void ParseDirectives(std::string_view source);

    std::string name_;
    std::string vertex_, fragment_;
    std::string vertexPath_, fragmentPath_;
    bool loadFailed_ = false;
    RenderState state_;
    std::vector<ShaderPropertyDefault> defaults_;
    mutable GpuProgram gpu_;
};

// Loads shaders by name from a folder and keeps them. A missing file logs an error naming it
// once; the shader is then drawn magenta.
class ShaderLibrary {
public:
    explicit ShaderLibrary(std::string directory);

    // "lit" -> <directory>/lit.vert + lit.frag. Never null.
    std::shared_ptr<Shader> Find(std::string_view name);
    // Registers an in-code shader under its name (replacing any loaded one).
    void Add(std::shared_ptr<Shader> shader);
    const std::string& Directory() const { return directory_; }

private:
    std::string directory_;
    std::vector<std::shared_ptr<Shader>> shaders_;
};

}  // namespace engine
