// JSON text in and out, and the record entry points of Json.h.
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>

#include "engine/core/NumberText.h"
#include "engine/storage/Json.h"
#include "engine/storage/JsonFields.h"

namespace engine {

using nlohmann::ordered_json;

bool JsonDepthWithin(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

bool ParseJson(std::string_view text, ordered_json& out, std::string* error) {
    // The parser recurses once per level: text nested 100 000 deep would overflow the stack.
    if (!JsonDepthWithin(text)) {
        if (error) *error = "JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        out = nullptr;
        return false;
    }
    try {
        out = ordered_json::parse(text.data(), text.data() + text.size());
        return true;
    } catch (const std::exception& e) {
        // Drop the library's "[json.exception.parse_error.101] " tag; the rest reads well.
        std::string message = e.what();
        if (auto tag = message.find("] ");
            message.starts_with("[json.exception.") && tag != std::string::npos)
            message.erase(0, tag + 2);
        if (error) *error = "JSON " + message;
        out = nullptr;
        return false;
    }
}

namespace {
// Text of v with the given significant digits (0: shortest); true when both a float parser and our
// reader (which goes through a double) bring it back to v.
bool FloatText(float v, int digits, double& out) {
    char buf[48];
    auto written = digits == 0 ? NumberText::ToChars(buf, buf + sizeof buf, v)
                               : NumberText::ToCharsGeneral(buf, buf + sizeof buf, v, digits);
    // The two routes can disagree: text very close to the midpoint between two floats may round to
    // exactly that midpoint as a double, and narrowing then picks the neighbour. out is
    // overwritten even when the result is false.
    float direct = 0;
    NumberText::FromChars(buf, written.ptr, direct);
    NumberText::FromChars(buf, written.ptr, out);
    return direct == v && static_cast<float>(out) == v;
}
}  // namespace

// Widening 1.1f directly would give a double that prints as 1.100000023841858. Going through the
// text "1.1" yields the double 1.1, which prints short and still narrows back to the same float.
ordered_json JsonFloat(float v) {
    if (!std::isfinite(v)) return nullptr;
    double d = 0;
    if (FloatText(v, 0, d)) return d;
    // A few shortest forms land on a float boundary when read as a double first
    // (7.038531e-26 is one); one digit more settles it.
    for (int digits = 2; digits <= 9; ++digits)
        if (FloatText(v, digits, d)) return d;
    // Widening is exact, so this fallback still reads back as v, only with longer text.
    return static_cast<double>(v);
}

ordered_json JsonDouble(double v) {
    if (!std::isfinite(v)) return nullptr;
    return v;
}

namespace {

// The finite check is needed here too, because a node can hold NaN or infinity without having
// passed through JsonFloat or JsonDouble.
void AppendNumber(std::string& out, double d) {
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    char buf[32];
    auto written = NumberText::ToChars(buf, buf + sizeof buf, d);
    // The search below must see this number only. Earlier output such as "speed": already contains
    // an e, which would wrongly suppress the ".0".
    size_t start = out.size();
    out.append(buf, written.ptr);
    // Keep it a float on the way back in: 2 -> 2.0, like the library writes it.
    if (out.find_first_of(".e", start) == std::string::npos) out += ".0";
}

// Instantiated for signed and unsigned values, so numbers above the int64_t maximum keep their
// value. The longest result is 20 characters, which fits the buffer.
template <class I>
void AppendInteger(std::string& out, I v) {
    char buf[24];
    auto written = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, written.ptr);
}

// Wrapping the key in a node lets the library do the quoting and escaping. The replace handler
// matters because the default one throws on invalid UTF-8.
void AppendString(std::string& out, const std::string& s) {
    out += ordered_json(s).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

void NewLine(std::string& out, bool pretty, int depth) {
    if (!pretty) return;
    out += '\n';
    out.append(static_cast<size_t>(depth) * 2, ' ');
}

// Walks the tree itself instead of calling the library's dump on the whole node, so that floats go
// through AppendNumber. It recurses once per nesting level and only appends to out.
void Dump(const ordered_json& j, bool pretty, int depth, std::string& out) {
    switch (j.type()) {
        case ordered_json::value_t::boolean:
            out += j.get<bool>() ? "true" : "false";
            break;
        case ordered_json::value_t::number_integer:
            AppendInteger(out, j.get<int64_t>());
            break;
        case ordered_json::value_t::number_unsigned:
            AppendInteger(out, j.get<uint64_t>());
            break;
        case ordered_json::value_t::number_float:
            AppendNumber(out, j.get<double>());
            break;
        case ordered_json::value_t::string:
            out += j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
            break;
        case ordered_json::value_t::object: {
            // Empty containers stay on one line, even in pretty form.
            if (j.empty()) {
                out += "{}";
                break;
            }
            out += '{';
            bool first = true;
            for (const auto& [key, value] : j.items()) {
                if (!first) out += ',';
                first = false;
                NewLine(out, pretty, depth + 1);
                AppendString(out, key);
                out += pretty ? ": " : ":";
                Dump(value, pretty, depth + 1, out);
            }
            // The closing bracket goes back to the container's own depth, one level left of its
            // members.
            NewLine(out, pretty, depth);
            out += '}';
            break;
        }
        case ordered_json::value_t::array: {
            if (j.empty()) {
                out += "[]";
                break;
            }
            out += '[';
            bool first = true;
            for (const auto& value : j) {
                if (!first) out += ',';
                first = false;
                NewLine(out, pretty, depth + 1);
                Dump(value, pretty, depth + 1, out);
            }
            NewLine(out, pretty, depth);
            out += ']';
            break;
        }
        default:
            out += "null";
            break;  // null, and kinds no record produces
    }
}

}  // namespace

std::string DumpJson(const ordered_json& node, bool pretty) {
    std::string out;
    Dump(node, pretty, 0, out);
    return out;
}

// Root() refers into the writer, so the text must be produced while the writer is still alive.
std::string WriteJson(RecordFields record, bool pretty) {
    JsonWriter writer;
    record.fields(record.record, writer);
    return DumpJson(writer.Root(), pretty);
}

// Malformed text returns before the record is touched. root has to outlive the read, since the
// reader keeps pointers into it.
bool ReadJsonText(std::string_view text, RecordFields record, std::string* error) {
    ordered_json root;
    if (!ParseJson(text, root, error)) return false;
    return ReadJsonNode(root, record, error);
}

// The top level is checked here so that a wrong one yields Unreadable; on Partial the good fields
// are already in the record.
ReadOutcome ReadJsonTextLenient(std::string_view text, RecordFields record, std::string* problems) {
    ordered_json root;
    if (!ParseJson(text, root, problems)) return ReadOutcome::Unreadable;
    if (!root.is_object()) {
        if (problems)
            *problems = std::string("JSON: expected an object at the top, found ") + root.type_name();
        return ReadOutcome::Unreadable;
    }
    try {
        JsonReader reader(root);
        record.fields(record.record, reader);
        if (reader.Ok()) return ReadOutcome::Ok;
        if (problems) *problems = reader.ErrorText();
        return ReadOutcome::Partial;
    } catch (const std::exception& e) {
        if (problems) *problems = std::string("JSON read failed: ") + e.what();
        return ReadOutcome::Unreadable;
    }
}

// One bad field makes the result false, but the good ones have been written by then: for two
// integer fields, {"a": 1, "b": "x"} sets a and reports b. FromJson and FromJsonNode pass a copy
// where the type allows it, which hides such a partial fill.
bool ReadJsonNode(const ordered_json& node, RecordFields record, std::string* error) {
    if (!node.is_object()) {
        if (error) *error = std::string("JSON: expected an object at the top, found ") + node.type_name();
        return false;
    }
    try {
        JsonReader reader(node);
        record.fields(record.record, reader);
        if (reader.Ok()) return true;
        if (error) *error = reader.ErrorText();
    } catch (const std::exception& e) {
        if (error) *error = std::string("JSON read failed: ") + e.what();
    }
    return false;
}

}  // namespace engine
