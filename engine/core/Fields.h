#pragma once
// One field list per record or component type serves loading, saving, cloning and debugging:
//
//   void Fields(engine::FieldVisitor& v) { Visit(v, "levelIndex", levelIndex); Visit(v, "items", items); }
//
// Visit() dispatches on the field's type: scalars and strings go to the visitor, records (types with
// a Fields(FieldVisitor&) member) become nested objects, std::vector becomes a list, enums travel as
// their integer value, and types with a VisitField(FieldVisitor&, const char*) member (object and
// asset references from the scene layer) handle themselves.
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"

namespace engine {

class ObjectRefField;  // scene layer: a reference to another object, by path inside a template
class AssetRefField;   // scene layer: a resource by path (template, material, clip)

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;

    // Reading fills fields from a source; other visitors only look at or rewrite them.
    virtual bool IsReading() const = 0;

    // name is nullptr for a list element.
    virtual void Field(const char* name, bool& v) = 0;
    virtual void Field(const char* name, int32_t& v) = 0;
    virtual void Field(const char* name, int64_t& v) = 0;
    virtual void Field(const char* name, float& v) = 0;
    virtual void Field(const char* name, double& v) = 0;
    virtual void Field(const char* name, std::string& v) = 0;
    virtual void Field(const char* name, Vector2& v);
    virtual void Field(const char* name, Vector3& v);
    virtual void Field(const char* name, Quaternion& v);
    virtual void Field(const char* name, Color& v);
    virtual void Field(const char* name, Color32& v);
    virtual void Field(const char* /*name*/, ObjectRefField&) {}
    virtual void Field(const char* /*name*/, AssetRefField&) {}

    // Nested record; false means skip it (absent from the source).
    virtual bool BeginRecord(const char* name) = 0;
    virtual void EndRecord() = 0;
    // List: size holds the current length and, when reading, returns the length to visit.
    virtual bool BeginList(const char* name, size_t& size) = 0;
    virtual void EndList() = 0;
};

template <class T>
void Visit(FieldVisitor& v, const char* name, T& value);

namespace detail {
template <class T>
concept HasFields = requires(T& t, FieldVisitor& v) {
    t.Fields(v);
};
template <class T>
concept HasVisitField = requires(T& t, FieldVisitor& v, const char* n) {
    t.VisitField(v, n);
};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
}  // namespace detail

template <class T>
void Visit(FieldVisitor& v, const char* name, T& value) {
    if constexpr (detail::HasVisitField<T>) {
        value.VisitField(v, name);
    } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int32_t> ||
                         std::is_same_v<T, int64_t> || std::is_same_v<T, float> ||
                         std::is_same_v<T, double> || std::is_same_v<T, std::string> ||
                         std::is_same_v<T, Vector2> || std::is_same_v<T, Vector3> ||
                         std::is_same_v<T, Quaternion> || std::is_same_v<T, Color> ||
                         std::is_same_v<T, Color32>) {
        v.Field(name, value);
    } else if constexpr (std::is_enum_v<T>) {
        auto raw = static_cast<int32_t>(value);
        v.Field(name, raw);
        if (v.IsReading()) value = static_cast<T>(raw);
    } else if constexpr (std::is_integral_v<T>) {
        auto raw = static_cast<int64_t>(value);
        v.Field(name, raw);
        if (v.IsReading()) value = static_cast<T>(raw);
    } else if constexpr (detail::IsVector<T>::value) {
        size_t size = value.size();
        if (!v.BeginList(name, size)) return;
        if (v.IsReading()) value.resize(size);
        for (size_t i = 0; i < size && i < value.size(); ++i) {
            if constexpr (std::is_same_v<typename T::value_type, bool>) {
                bool b = value[i];
                v.Field(nullptr, b);
                value[i] = b;
            } else {
                Visit(v, nullptr, value[i]);
            }
        }
        v.EndList();
    } else if constexpr (detail::HasFields<T>) {
        if (!v.BeginRecord(name)) return;
        value.Fields(v);
        v.EndRecord();
    } else {
        static_assert(sizeof(T) == 0, "type has no field visit");
    }
}

}  // namespace engine
