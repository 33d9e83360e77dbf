#include "engine/core/Fields.h"

#include "engine/core/Format.h"

namespace engine {

// Math types travel as small records by default; a visitor may give them a compact form.
void FieldVisitor::Field(const char* name, Vector2& v) {
    if (!BeginRecord(name)) return;
    Field("x", v.x);
    Field("y", v.y);
    EndRecord();
}
void FieldVisitor::Field(const char* name, Vector3& v) {
    if (!BeginRecord(name)) return;
    Field("x", v.x);
    Field("y", v.y);
    Field("z", v.z);
    EndRecord();
}
void FieldVisitor::Field(const char* name, Quaternion& v) {
    if (!BeginRecord(name)) return;
    Field("x", v.x);
    Field("y", v.y);
    Field("z", v.z);
    Field("w", v.w);
    EndRecord();
}
void FieldVisitor::Field(const char* name, Color& v) {
    if (!BeginRecord(name)) return;
    Field("r", v.r);
    Field("g", v.g);
    Field("b", v.b);
    Field("a", v.a);
    EndRecord();
}
void FieldVisitor::Field(const char* name, Color32& v) {
    if (!BeginRecord(name)) return;
    // The visitor has no byte overload, so channels travel as int32_t copies. Starting from the
    // current values means a channel the visitor leaves alone keeps its value.
    int32_t r = v.r, g = v.g, b = v.b, a = v.a;
    Field("r", r);
    Field("g", g);
    Field("b", b);
    Field("a", a);
    // Only a reading visitor changes the colour; others work on the copies.
    if (IsReading())
        v = Color32(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
                    static_cast<uint8_t>(a));
    EndRecord();
}

std::string FieldRange::Describe() const {
    const bool low = std::isfinite(min), high = std::isfinite(max);
    if (low && high)
        return (minOpen ? "above " + Format::Str(min) + " and at most " : Format::Str(min) + "..") +
               Format::Str(max);
    if (low && minOpen) return min == 0 ? std::string("positive") : "above " + Format::Str(min);
    if (low) return "at least " + Format::Str(min);
    if (high) return "at most " + Format::Str(max);
    return "a number";
}

double FieldRange::Fix(double v) const {
    if (!std::isnan(fallback)) return fallback;
    if (std::isnan(v)) return std::isfinite(min) ? min : (std::isfinite(max) ? max : 0.0);
    if (v > max) return max;
    return min;
}

namespace {
// A float field's value prints as the float it is (0.1f as 0.1, not its double expansion).
std::string NumberText(double v) {
    const auto f = static_cast<float>(v);
    return static_cast<double>(f) == v ? Format::Str(f) : Format::Str(v);
}
}  // namespace

std::string RangeProblem::Text(bool withUsed) const {
    return path + " is " + NumberText(value) + "; it must be " + rule +
           (withUsed ? ", using " + NumberText(used) : std::string());
}

std::string RangeChecker::PathOf(const char* name) const {
    std::string path;
    for (const Step& s : path_) {
        if (!path.empty() && s.segment.front() != '[') path += '.';
        path += s.segment;
    }
    if (name) {
        if (!path.empty()) path += '.';
        path += name;
    }
    return path;
}

void RangeChecker::Element(const char* name) {
    if (!name && !path_.empty()) ++path_.back().nextElement;
}

void RangeChecker::Range(const char* name, double& value, const FieldRange& range) {
    if (range.Contains(value)) return;
    const double fixed = range.Fix(value);
    problems_.push_back({PathOf(name), value, range.Describe(), mend_ ? fixed : value});
    if (mend_) value = fixed;
}

bool RangeChecker::BeginRecord(const char* name) {
    std::string segment =
        name ? std::string(name) : "[" + std::to_string(path_.empty() ? 0 : path_.back().nextElement) + "]";
    Element(name);
    path_.push_back({segment, 0});
    return true;
}

bool RangeChecker::BeginList(const char* name, size_t& /*size*/) {
    std::string segment =
        name ? std::string(name) : "[" + std::to_string(path_.empty() ? 0 : path_.back().nextElement) + "]";
    Element(name);
    path_.push_back({segment, 0});
    return true;
}

}  // namespace engine
