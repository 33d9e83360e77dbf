#pragma once
// A settings field that names a resource by path ("Cannons/CannonDefault"); the template loader
// loads it when the template is read. Copies share the loaded resource.
#include <memory>
#include <string>

#include "engine/core/Fields.h"
#include "engine/resources/Resources.h"

namespace engine {

class AssetRefField {
public:
    virtual ~AssetRefField() = default;
    // Loads path through resources; false when the resource is missing or unreadable.
    virtual bool LoadFrom(Resources& resources) = 0;
    virtual bool Loaded() const = 0;
    std::string path;
};

template <class T>
class AssetRef final : public AssetRefField {
public:
    AssetRef() = default;
    explicit AssetRef(std::shared_ptr<T> a, std::string p = {}) : asset_(std::move(a)) {
        path = std::move(p);
    }

    T* Get() const { return asset_.get(); }
    T* operator->() const { return asset_.get(); }
    explicit operator bool() const { return asset_ != nullptr; }
    const std::shared_ptr<T>& Shared() const { return asset_; }
    void Set(std::shared_ptr<T> a) { asset_ = std::move(a); }

    bool LoadFrom(Resources& resources) override {
        asset_ = path.empty() ? nullptr : resources.Load<T>(path);
        return asset_ != nullptr;
    }
    bool Loaded() const override { return asset_ != nullptr; }
    void VisitField(FieldVisitor& v, const char* name) { v.Field(name, static_cast<AssetRefField&>(*this)); }

private:
    std::shared_ptr<T> asset_;
};

}  // namespace engine
