/*
 * Stores a material's shader choice, render state and named property values. Setters go through
 * Slot, which keeps one entry per name, and getters search those entries with Find. Numeric
 * getters fall back to the shader's default and then to zero, so a result can depend on whether a
 * shader is attached.
 */
#include "engine/render/Material.h"

#include <algorithm>

namespace engine {

Material::Material(std::string shaderName, std::string n)
    : name(std::move(n)), shaderName_(std::move(shaderName)) {}

Material::Material(std::shared_ptr<Shader> shader, std::string n)
    : name(std::move(n)),
      shaderName_(shader ? shader->Name() : std::string("lit")),
      shader_(std::move(shader)) {}

// Setting the same name keeps an attached shader; otherwise the old pointer is dropped, leaving
// just the name.
void Material::SetShader(std::string shaderName) {
    if (shaderName == shaderName_ && shader_) return;
    shaderName_ = std::move(shaderName);
    shader_.reset();
}

void Material::SetShader(std::shared_ptr<Shader> shader) {
    shaderName_ = shader ? shader->Name() : std::string("lit");
    shader_ = std::move(shader);
}

int Material::RenderQueueValue() const {
    // A negative renderQueue means unset, so the shader's queue applies, or Geometry without a
    // shader.
    if (renderQueue >= 0) return renderQueue;
    return shader_ ? shader_->State().queue : RenderQueue::Geometry;
}

RenderState Material::EffectiveState() const {
    // An override replaces the shader's state as a whole, with no merging. Its queue is then
    // overwritten too, so renderQueue or the shader decides the order even when an override is
    // present.
    RenderState s = stateOverride ? *stateOverride : (shader_ ? shader_->State() : RenderState{});
    s.queue = RenderQueueValue();
    return s;
}

const MaterialProperty* Material::Find(std::string_view n) const {
    for (auto& p : properties_)
        if (p.name == n) return &p;
    return nullptr;
}

// Reuses the entry of that name and changes its type, or appends a new one. The caller fills in
// the value.
MaterialProperty& Material::Slot(std::string_view n, MaterialPropertyType type) {
    for (auto& p : properties_)
        if (p.name == n) {
            p.type = type;
            return p;
        }
    auto& p = properties_.emplace_back();
    p.name = std::string(n);
    p.type = type;
    return p;
}

void Material::SetFloat(std::string_view n, float v) {
    auto& p = Slot(n, MaterialPropertyType::Float);
    p.value[0] = v;
    // Clears what an earlier vector left behind: after SetFloat with 0.5, GetVector gives (0.5, 0,
    // 0, 0).
    p.value[1] = p.value[2] = p.value[3] = 0;
}

void Material::SetColor(std::string_view n, Color c) {
    SetVector(n, {c.r, c.g, c.b, c.a});
}

void Material::SetVector(std::string_view n, Vector4 v) {
    auto& p = Slot(n, MaterialPropertyType::Vector);
    p.value[0] = v.x;
    p.value[1] = v.y;
    p.value[2] = v.z;
    p.value[3] = v.w;
}

void Material::SetMatrix(std::string_view n, const Matrix4x4& m) {
    auto& p = Slot(n, MaterialPropertyType::Matrix);
    std::copy(std::begin(m.m), std::end(m.m), p.value);
}

void Material::SetTexture(std::string_view n, std::shared_ptr<Texture> t) {
    Slot(n, MaterialPropertyType::Texture).texture = std::move(t);
}

void Material::SetVectorArray(std::string_view n, std::span<const Vector4> values) {
    auto& p = Slot(n, MaterialPropertyType::VectorArray);
    p.array.assign(values.begin(), values.end());
}

// The stored type is not checked, so a vector property yields its x.
float Material::GetFloat(std::string_view n) const {
    if (auto* p = Find(n)) return p->value[0];
    if (shader_)
        if (auto* d = shader_->FindDefault(n)) return d->value[0];
    return 0;
}

Vector4 Material::GetVector(std::string_view n) const {
    if (auto* p = Find(n)) return {p->value[0], p->value[1], p->value[2], p->value[3]};
    if (shader_)
        if (auto* d = shader_->FindDefault(n)) return {d->value[0], d->value[1], d->value[2], d->value[3]};
    return {};
}

Color Material::GetColor(std::string_view n) const {
    Vector4 v = GetVector(n);
    return {v.x, v.y, v.z, v.w};
}

// Textures have no shader default here. The material keeps its share of ownership; the caller gets
// a plain pointer, or null when unset.
Texture* Material::GetTexture(std::string_view n) const {
    auto* p = Find(n);
    return p ? p->texture.get() : nullptr;
}

}  // namespace engine
