#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "engine/storage/JsonFields.h"

namespace engine {

using nlohmann::ordered_json;

namespace {
// Doubles below this round to a finite float; at or above it they would become infinity.
const double kFloatLimit = std::ldexp(2.0 - std::ldexp(1.0, -24), 127);

// Stands in for a null list. It is static because frames keep only a pointer to their node, which
// must stay valid after BeginList returns.
const ordered_json& EmptyList() {
    static const ordered_json empty = ordered_json::array();
    return empty;
}
}  // namespace

JsonReader::JsonReader(const ordered_json& root) {
    frames_.push_back({&root, nullptr, 0, 0, {}});
}

void JsonReader::Push(const ordered_json& node, const char* name) {
    size_t index = name ? 0 : frames_.back().next - 1;
    frames_.push_back({&node, name, index, 0, {}});
}

size_t NameDistance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

void JsonReader::NoteUnknownKeys(const std::vector<std::string>& also) {
    const Frame& frame = frames_.back();
    if (!frame.node->is_object()) return;
    for (auto item = frame.node->begin(); item != frame.node->end(); ++item) {
        const std::string& key = item.key();
        auto known = [&](const std::vector<std::string>& names) {
            return std::find(names.begin(), names.end(), key) != names.end();
        };
        if (known(frame.asked) || known(also)) continue;
        std::string nearest;
        size_t best = std::numeric_limits<size_t>::max();
        for (const std::vector<std::string>* names : {&frame.asked, &also})
            for (const std::string& name : *names)
                if (size_t d = NameDistance(key, name); d < best) {
                    best = d;
                    nearest = name;
                }
        std::string path;
        for (size_t i = 1; i < frames_.size(); ++i) {
            if (frames_[i].name) {
                if (!path.empty()) path += '.';
                path += frames_[i].name;
            } else {
                path += '[' + std::to_string(frames_[i].index) + ']';
            }
        }
        if (!path.empty()) path += '.';
        unknown_.push_back(path + key + ": unknown key" +
                           (nearest.empty() ? std::string() : " (nearest known: '" + nearest + "')"));
    }
}

void JsonReader::Range(const char* name, double& value, const FieldRange& range) {
    if (!checkRanges_ || range.Contains(value)) return;
    const ordered_json* node = name && frames_.back().node->is_object() ? Find(name) : nullptr;
    if (!node) return;  // the default is the code's, not the content's
    Fail(name, DumpJson(*node) + " is out of range: it must be " + range.Describe());
}

const ordered_json* JsonReader::Find(const char* name) {
    Frame& frame = frames_.back();
    if (name) {
        if (!frame.node->is_object()) return nullptr;
        if (std::find(frame.asked.begin(), frame.asked.end(), name) == frame.asked.end())
            frame.asked.emplace_back(name);
        auto it = frame.node->find(name);
        return it == frame.node->end() ? nullptr : &*it;
    }
    if (!frame.node->is_array() || frame.next >= frame.node->size()) return nullptr;
    return &(*frame.node)[frame.next++];
}

// Walks the frames from the outside in, then adds the field itself. With frames for cannons,
// element 1 and levels, and the name speed, the path grows as "cannons", "cannons[1]",
// "cannons[1].levels", "cannons[1].levels.speed".
std::string JsonReader::PathOf(const char* name) const {
    std::string path;
    auto append = [&path](const char* segment, size_t index) {
        if (segment) {
            if (!path.empty()) path += '.';
            path += segment;
        } else {
            path += '[' + std::to_string(index) + ']';
        }
    };
    for (size_t i = 1; i < frames_.size(); ++i) append(frames_[i].name, frames_[i].index);
    const Frame& current = frames_.back();
    // Used only for a null name: the element last taken by Find is the one being reported.
    append(name, current.next > 0 ? current.next - 1 : 0);
    return path;
}

void JsonReader::Fail(const char* name, std::string_view message) {
    errors_.push_back(PathOf(name) + ": " + std::string(message));
}

void JsonReader::WrongType(const char* name, const char* expected, const ordered_json& found) {
    Fail(name, std::string("expected ") + expected + ", found " + found.type_name());
}

std::string JsonReader::ErrorText() const {
    std::string text;
    for (const auto& e : errors_) {
        if (!text.empty()) text += "; ";
        text += e;
    }
    return text;
}

// Accepts any number that is a whole value within min..max, and leaves out alone on failure. max
// must not be negative, because it is cast to unsigned for the first comparison.
bool JsonReader::ReadInt(const ordered_json& node, const char* name, int64_t min, int64_t max, int64_t& out) {
    int64_t value = 0;
    // Must come before the is_number_integer test, which is also true for unsigned nodes.
    // Comparing as uint64_t catches values above the int64_t range before the cast could turn them
    // negative.
    if (node.is_number_unsigned()) {
        uint64_t u = node.get<uint64_t>();
        if (u > static_cast<uint64_t>(max)) {
            Fail(name, DumpJson(node) + " is out of range");
            return false;
        }
        value = static_cast<int64_t>(u);
    } else if (node.is_number_integer()) {
        value = node.get<int64_t>();
    } else if (node.is_number_float()) {
        // A whole number written as 3.0 is still that integer.
        double d = node.get<double>();
        if (d != std::trunc(d)) {
            Fail(name, "expected an integer, found " + DumpJson(node));
            return false;
        }
        // Converting a double outside the int64_t range is undefined, so it is checked first. The
        // lower bound -2^63 is itself a valid int64_t while 2^63 is not, hence < on one side and
        // >= on the other.
        if (d < -0x1p63 || d >= 0x1p63) {
            Fail(name, DumpJson(node) + " is out of range");
            return false;
        }
        value = static_cast<int64_t>(d);
    } else {
        WrongType(name, "an integer", node);
        return false;
    }
    if (value < min || value > max) {
        Fail(name, DumpJson(node) + " is out of range");
        return false;
    }
    out = value;
    return true;
}

bool JsonReader::ReadDouble(const ordered_json& node, const char* name, double& out) {
    if (node.is_null()) {
        out = std::numeric_limits<double>::quiet_NaN();  // how NaN and infinities were written
        return true;
    }
    if (!node.is_number()) {
        WrongType(name, "a number", node);
        return false;
    }
    out = node.get<double>();
    return true;
}

bool JsonReader::ReadFloat(const ordered_json& node, const char* name, float& out) {
    double d = 0;
    if (!ReadDouble(node, name, d)) return false;
    // NaN compares false here, so a null node passes through and becomes a float NaN.
    if (std::fabs(d) >= kFloatLimit) {
        Fail(name, DumpJson(node) + " is out of range for a float");
        return false;
    }
    out = static_cast<float>(d);
    return true;
}

void JsonReader::Field(const char* name, bool& v) {
    const ordered_json* node = Find(name);
    if (!node) return;
    if (node->is_boolean())
        v = node->get<bool>();
    else
        WrongType(name, "a boolean", *node);
}

// Reads into a wider temporary, so 3000000000 is reported as out of range instead of wrapping, and
// v keeps its value.
void JsonReader::Field(const char* name, int32_t& v) {
    const ordered_json* node = Find(name);
    int64_t value = 0;
    if (node &&
        ReadInt(*node, name, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), value))
        v = static_cast<int32_t>(value);
}

void JsonReader::Field(const char* name, int64_t& v) {
    const ordered_json* node = Find(name);
    int64_t value = 0;
    if (node &&
        ReadInt(*node, name, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), value))
        v = value;
}

void JsonReader::Field(const char* name, float& v) {
    const ordered_json* node = Find(name);
    float value = 0;
    if (node && ReadFloat(*node, name, value)) v = value;
}

void JsonReader::Field(const char* name, double& v) {
    const ordered_json* node = Find(name);
    double value = 0;
    if (node && ReadDouble(*node, name, value)) v = value;
}

void JsonReader::Field(const char* name, std::string& v) {
    const ordered_json* node = Find(name);
    if (!node) return;
    if (node->is_string())
        v = node->get_ref<const std::string&>();
    else if (node->is_null())
        v.clear();
    else
        WrongType(name, "a string", *node);
}

// On true a frame has been pushed and the caller must pop it; on false nothing was pushed. Null
// counts as absent, so the value is kept without an error, but as a list element it has still been
// consumed.
bool JsonReader::EnterMath(const char* name, size_t count, size_t minArray, bool& array) {
    const ordered_json* node = Find(name);
    if (!node || node->is_null()) return false;
    array = node->is_array();
    if (array && (node->size() < minArray || node->size() > count)) {
        std::string want = minArray == count ? std::to_string(count)
                                             : std::to_string(minArray) + " or " + std::to_string(count);
        Fail(name, "expected " + want + " numbers, found " + std::to_string(node->size()));
        return false;
    }
    if (!array && !node->is_object()) {
        WrongType(name, "an object or an array of numbers", *node);
        return false;
    }
    Push(*node, name);
    return true;
}

void JsonReader::Field(const char* name, Vector2& v) {
    bool array = false;
    if (!EnterMath(name, 2, 2, array)) return;
    Field(array ? nullptr : "x", v.x);
    Field(array ? nullptr : "y", v.y);
    frames_.pop_back();
}

// In array form each null name takes the next element, so the calls must stay in x, y, z order:
// [1, 2, 3] gives x = 1, y = 2, z = 3. A bad part is reported on its own while the others are
// still applied.
void JsonReader::Field(const char* name, Vector3& v) {
    bool array = false;
    if (!EnterMath(name, 3, 3, array)) return;
    Field(array ? nullptr : "x", v.x);
    Field(array ? nullptr : "y", v.y);
    Field(array ? nullptr : "z", v.z);
    frames_.pop_back();
}

void JsonReader::Field(const char* name, Quaternion& v) {
    bool array = false;
    if (!EnterMath(name, 4, 4, array)) return;
    Field(array ? nullptr : "x", v.x);
    Field(array ? nullptr : "y", v.y);
    Field(array ? nullptr : "z", v.z);
    Field(array ? nullptr : "w", v.w);
    frames_.pop_back();
}

// With three elements the fourth Find returns nullptr, so alpha keeps its value and no error is
// recorded.
void JsonReader::Field(const char* name, Color& v) {
    bool array = false;
    if (!EnterMath(name, 4, 3, array)) return;
    Field(array ? nullptr : "r", v.r);
    Field(array ? nullptr : "g", v.g);
    Field(array ? nullptr : "b", v.b);
    Field(array ? nullptr : "a", v.a);
    frames_.pop_back();
}

// Range checking happens before narrowing: 255 is stored, while 256 or -1 is reported and v stays
// as it was.
void JsonReader::ReadByte(const char* name, uint8_t& v) {
    const ordered_json* node = Find(name);
    int64_t value = 0;
    if (node && ReadInt(*node, name, 0, 255, value)) v = static_cast<uint8_t>(value);
}

void JsonReader::Field(const char* name, Color32& v) {
    bool array = false;
    if (!EnterMath(name, 4, 3, array)) return;
    ReadByte(array ? nullptr : "r", v.r);
    ReadByte(array ? nullptr : "g", v.g);
    ReadByte(array ? nullptr : "b", v.b);
    ReadByte(array ? nullptr : "a", v.a);
    frames_.pop_back();
}

// False means there is nothing to descend into: the key is missing, the value is null, or its type
// was wrong and has been reported.
bool JsonReader::BeginRecord(const char* name) {
    const ordered_json* node = Find(name);
    if (!node || node->is_null()) return false;
    if (!node->is_object()) {
        WrongType(name, "an object", *node);
        return false;
    }
    Push(*node, name);
    return true;
}

void JsonReader::EndRecord() {
    if (frames_.size() <= 1) return;
    NoteUnknownKeys();
    frames_.pop_back();
}

bool JsonReader::BeginList(const char* name, size_t& size) {
    const ordered_json* node = Find(name);
    if (!node) return false;
    // Null still enters a frame, so the caller's EndList has something to pop, just as for a real
    // array. A missing key returns false and leaves size untouched.
    if (node->is_null()) {
        size = 0;
        Push(EmptyList(), name);
        return true;
    }
    if (!node->is_array()) {
        WrongType(name, "an array", *node);
        return false;
    }
    size = node->size();
    Push(*node, name);
    return true;
}

void JsonReader::EndList() {
    if (frames_.size() > 1) frames_.pop_back();
}

}  // namespace engine
