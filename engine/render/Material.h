#pragma once
// A shader plus named property values ("_Color", "_EmissionColor", "_MainTex", "_Samples", ...).
// Materials name their shader; the renderer resolves the name through its shader library on the
// first draw, so a material can be made anywhere (templates, game code) without a renderer.
// Copying a material copies its values (textures are shared).
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Matrix4x4.h"
#include "engine/core/Vector4.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace engine {

enum class MaterialPropertyType { Float, Vector, Matrix, Texture, VectorArray };

struct MaterialProperty {
    std::string name;
    MaterialPropertyType type = MaterialPropertyType::Float;
    float value[16] = {};              // float in [0]; vector / colour in [0..3]; matrix column-major
    std::shared_ptr<Texture> texture;  // Texture
    std::vector<Vector4> array;        // VectorArray
};

class Material {
public:
    explicit Material(std::string shaderName = "lit", std::string name = {});
    explicit Material(std::shared_ptr<Shader> shader, std::string name = {});
    Material(const Material&) = default;
    Material& operator=(const Material&) = default;

    std::string name;

    const std::string& ShaderName() const { return shaderName_; }
    void SetShader(std::string shaderName);
    void SetShader(std::shared_ptr<Shader> shader);
    // The resolved shader, or null before the first draw (or when made by name and not yet drawn).
    const std::shared_ptr<Shader>& GetShader() const { return shader_; }

    // -1: the shader's queue. Higher queues draw later; from RenderQueue::FirstTransparent on,
    // back to front.
    int renderQueue = -1;
    // Overrides the shader's blend / cull / depth state when set.
    std::optional<RenderState> stateOverride;
    int RenderQueueValue() const;
    RenderState EffectiveState() const;

    void SetFloat(std::string_view n, float v);
    void SetInt(std::string_view n, int v) { SetFloat(n, static_cast<float>(v)); }
    void SetColor(std::string_view n, Color c);
    void SetVector(std::string_view n, Vector4 v);
    void SetMatrix(std::string_view n, const Matrix4x4& m);
    void SetTexture(std::string_view n, std::shared_ptr<Texture> t);
    // Copies into the property's storage: setting the same length again allocates nothing.
    void SetVectorArray(std::string_view n, std::span<const Vector4> values);

    // Missing properties read as the shader's declared default, else zero (textures: null).
    float GetFloat(std::string_view n) const;
    Color GetColor(std::string_view n) const;
    Vector4 GetVector(std::string_view n) const;
    Texture* GetTexture(std::string_view n) const;
    bool HasProperty(std::string_view n) const { return Find(n) != nullptr; }

    // "_Color" and "_MainTex", the common pair.
    Color color() const { return GetColor("_Color"); }
    void SetColor(Color c) { SetColor("_Color", c); }
    Texture* mainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(std::shared_ptr<Texture> t) { SetTexture("_MainTex", std::move(t)); }

    const std::vector<MaterialProperty>& Properties() const { return properties_; }
    const MaterialProperty* Find(std::string_view n) const;

    // Renderer side.
    void ResolveShader(std::shared_ptr<Shader> s) { shader_ = std::move(s); }

private:
    MaterialProperty& Slot(std::string_view n, MaterialPropertyType type);

    std::string shaderName_;
    std::shared_ptr<Shader> shader_;
    std::vector<MaterialProperty> properties_;
};

}  // namespace engine
