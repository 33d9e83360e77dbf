#pragma once
// One field list per record or component type serves loading, saving, cloning and debugging:
//
//   void Fields(engine::FieldVisitor& v) { Visit(v, "levelIndex", levelIndex); Visit(v, "items", items); }
//
// Visit() dispatches on the field's type: scalars and strings go to the visitor, records (types with
// a Fields(FieldVisitor&) member) become nested objects, std::vector becomes a list, enums travel as
// their integer value, and types with a VisitField(FieldVisitor&, const char*) member (object and
// asset references from the scene layer) handle themselves.
//
// A number may carry the range it must lie in, declared once beside the field:
//
//   Visit(v, "fireUnit", fireUnit, engine::FieldRange::AtLeast(1));
//   Visit(v, "fireInterval", fireInterval, engine::FieldRange::Positive(0.1));
//
// Readers that check content report values outside it; validation (CheckRanges) puts the fallback
// in place of a value outside it.
//
// An enum may name its values for tools that show them, by a function beside the enum that
// argument lookup finds (a friend inside the class for an enum declared in one):
//
//   enum class LightShadows { None, Hard, Soft };
//   inline EnumNames FieldEnumNames(LightShadows) {
//       static constexpr EnumName kNames[] = {{LightShadows::None, "None"}, ...};
//       return kNames;
//   }
//
// The field still travels as its number; the names go to the visitor's Enum hook (an enum that
// names none reaches it with an empty list).
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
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

// The values a number field accepts: [min, max], min itself left out when minOpen. NaN is never in
// range. fallback is what validation uses instead of a value outside it (NaN: the nearest bound).
struct FieldRange {
    double min = -INFINITY;
    double max = INFINITY;
    bool minOpen = false;
    double fallback = NAN;

    static FieldRange AtLeast(double min, double fallback = NAN) { return {min, INFINITY, false, fallback}; }
    static FieldRange Positive(double fallback = NAN) { return {0, INFINITY, true, fallback}; }
    static FieldRange Between(double min, double max, double fallback = NAN) {
        return {min, max, false, fallback};
    }

    bool Contains(double v) const {
        if (!std::isfinite(v)) return false;
        return (minOpen ? v > min : v >= min) && v <= max;
    }
    // "at least 1", "positive", "0..31", ...
    std::string Describe() const;
    // The value to use instead of one outside the range.
    double Fix(double v) const;
};

// One named value of an enum.
struct EnumName {
    template <class E>
    requires std::is_enum_v<E>
    constexpr EnumName(E e, const char* n) : value(static_cast<int32_t>(e)), name(n) {}
    int32_t value;
    const char* name;
};
using EnumNames = std::span<const EnumName>;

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
    // Called right after a number field with a declared range was visited; most visitors ignore it.
    virtual void Range(const char* /*name*/, double& /*value*/, const FieldRange&) {}
    // Called right after every enum field was visited as its number, with its named values (empty
    // when the enum names none); value may be rewritten.
    virtual void Enum(const char* /*name*/, int32_t& /*value*/, EnumNames) {}

    // Nested record; false means skip it (absent from the source).
    virtual bool BeginRecord(const char* name) = 0;
    virtual void EndRecord() = 0;
    // List: size holds the current length and, when reading, returns the length to visit.
    virtual bool BeginList(const char* name, size_t& size) = 0;
    virtual void EndList() = 0;
};

template <class T>
void Visit(FieldVisitor& v, const char* name, T& value);

// A number field with its range: visited as usual, then shown to the visitor's Range hook, which
// may put another value in place (validation's fallback).
template <class T>
void Visit(FieldVisitor& v, const char* name, T& value, const FieldRange& range) {
    static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>, "ranges are for numbers");
    Visit(v, name, value);
    double d = static_cast<double>(value);
    const double before = d;
    v.Range(name, d, range);
    if (!(d == before) && !(std::isnan(d) && std::isnan(before))) value = static_cast<T>(d);
}

// Every number field of a record whose value lies outside its declared range, with the fallback
// put in place. Empty when all are in range.
// With mend false the values stay as they are.
struct RangeProblem;
template <class T>
std::vector<RangeProblem> CheckRanges(T& record, bool mend = true);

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
concept HasEnumNames = std::is_enum_v<T> && requires(T t) {
    { FieldEnumNames(t) } -> std::convertible_to<EnumNames>;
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
        if constexpr (detail::HasEnumNames<T>)
            v.Enum(name, raw, FieldEnumNames(value));
        else
            v.Enum(name, raw, {});
        if (v.IsReading() || raw != static_cast<int32_t>(value)) value = static_cast<T>(raw);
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

// A number found outside its declared range.
struct RangeProblem {
    std::string path;  // "maxDamage.head"
    double value = 0;
    std::string rule;  // "positive"
    double used = 0;   // what was put in its place
    // "path is value; it must be rule" and, when asked, ", using used".
    std::string Text(bool withUsed = true) const;
};

// Walks a record's current values and puts the fallback in place of every number outside its
// declared range, noting each.
class RangeChecker final : public FieldVisitor {
public:
    // mend: put the fallback in place (else only note the problem).
    explicit RangeChecker(bool mend = true) : mend_(mend) {}
    bool IsReading() const override { return false; }
    void Field(const char* name, bool&) override { Element(name); }
    void Field(const char* name, int32_t&) override { Element(name); }
    void Field(const char* name, int64_t&) override { Element(name); }
    void Field(const char* name, float&) override { Element(name); }
    void Field(const char* name, double&) override { Element(name); }
    void Field(const char* name, std::string&) override { Element(name); }
    void Field(const char* name, Vector2&) override { Element(name); }
    void Field(const char* name, Vector3&) override { Element(name); }
    void Field(const char* name, Quaternion&) override { Element(name); }
    void Field(const char* name, Color&) override { Element(name); }
    void Field(const char* name, Color32&) override { Element(name); }
    using FieldVisitor::Field;
    void Range(const char* name, double& value, const FieldRange& range) override;
    bool BeginRecord(const char* name) override;
    void EndRecord() override { path_.pop_back(); }
    bool BeginList(const char* name, size_t& size) override;
    void EndList() override { path_.pop_back(); }

    const std::vector<RangeProblem>& Problems() const { return problems_; }

private:
    struct Step {
        std::string segment;
        size_t nextElement = 0;
    };
    void Element(const char* name);
    std::string PathOf(const char* name) const;
    std::vector<Step> path_;
    std::vector<RangeProblem> problems_;
    bool mend_;
};

template <class T>
std::vector<RangeProblem> CheckRanges(T& record, bool mend) {
    RangeChecker checker(mend);
    record.Fields(checker);
    return checker.Problems();
}

}  // namespace engine
