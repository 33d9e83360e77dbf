#pragma once
// The field visitors behind ToJson/FromJson, for code that works on JSON nodes directly (the template
// loader reads component fields out of a template's objects with a subclass of JsonReader).
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Fields.h"

namespace engine {

// The top-level key of a generated content file naming the tool that wrote it: known to every
// reader of a whole file, so that checks never take it for a typo.
inline constexpr const char* kGeneratedByKey = "generatedBy";

// Parses text; false (with a readable message in *error) on malformed text or text nested deeper
// than kMaxJsonDepth. Never throws.
bool ParseJson(std::string_view text, nlohmann::ordered_json& out, std::string* error = nullptr);
// Deeper than any record or content file we write (a template of the loader's deepest nodes needs
// about 520), and shallow enough for the parser's stack.
constexpr int kMaxJsonDepth = 1024;
// True when the arrays and objects of text (well-formed or not) nest at most maxDepth deep.
bool JsonDepthWithin(std::string_view text, int maxDepth = kMaxJsonDepth);
// Writes a node with numbers in their shortest round-trip form; pretty indents by two spaces.
// Invalid UTF-8 in strings is replaced, never thrown.
std::string DumpJson(const nlohmann::ordered_json& node, bool pretty = false);
// The JSON number for a float field: the double that prints like the float's shortest form
// (1.1f -> 1.1; the rare float whose shortest form would come back as its neighbour through a
// double parser gets one digit more); null for NaN and infinities.
nlohmann::ordered_json JsonFloat(float v);
nlohmann::ordered_json JsonDouble(double v);

// Writes a record's fields into an object, keys in the order the fields are visited.
class JsonWriter : public FieldVisitor {
public:
    // Into the writer's own root object.
    JsonWriter();
    // Into target, which becomes an object if it is not one; existing members stay.
    explicit JsonWriter(nlohmann::ordered_json& target);
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    const nlohmann::ordered_json& Root() const { return *stack_.front(); }

    bool IsReading() const override { return false; }
    void Field(const char* name, bool& v) override;
    void Field(const char* name, int32_t& v) override;
    void Field(const char* name, int64_t& v) override;
    void Field(const char* name, float& v) override;
    void Field(const char* name, double& v) override;
    void Field(const char* name, std::string& v) override;
    using FieldVisitor::Field;
    bool BeginRecord(const char* name) override;
    void EndRecord() override;
    bool BeginList(const char* name, size_t& size) override;
    void EndList() override;

    // The node a field writes to: a member of the current object (replacing one of the same name)
    // or, with name nullptr, a new element of the current list. For subclasses writing their own kinds.
    nlohmann::ordered_json& Add(const char* name);

private:
    nlohmann::ordered_json own_;
    std::vector<nlohmann::ordered_json*> stack_;
};

// Reads a record's fields from an object node. Keys the node lacks (or holds null for a record) are
// skipped, so the fields keep their values; unknown keys are ignored. A value of the wrong type or out
// of the field's range is not applied and is recorded as an error naming the field path; reading goes
// on, so every bad field is reported. Keys of an object that no field asked for are noted apart
// (UnknownKeys), with the nearest known name; with CheckRanges on, a value outside its field's
// declared range is an error too. Vector2/3, Quaternion, Color and Color32 accept the record form
// {"x": .., "y": ..} and the array form [x, y, ...] (colours also [r, g, b] keeping alpha).
// null reads as NaN for float fields, as "" for strings and as an empty list for lists.
//
// Object and asset references are left to the base visitor (they do nothing here); a subclass that
// handles them gets their node with Find(name) and reports problems with Fail(name, ...).
class JsonReader : public FieldVisitor {
public:
    // root: the object whose members are the record's fields. The node must outlive the reader.
    explicit JsonReader(const nlohmann::ordered_json& root);
    JsonReader(const JsonReader&) = delete;
    JsonReader& operator=(const JsonReader&) = delete;

    bool IsReading() const override { return true; }
    void Field(const char* name, bool& v) override;
    void Field(const char* name, int32_t& v) override;
    void Field(const char* name, int64_t& v) override;
    void Field(const char* name, float& v) override;
    void Field(const char* name, double& v) override;
    void Field(const char* name, std::string& v) override;
    void Field(const char* name, Vector2& v) override;
    void Field(const char* name, Vector3& v) override;
    void Field(const char* name, Quaternion& v) override;
    void Field(const char* name, Color& v) override;
    void Field(const char* name, Color32& v) override;
    using FieldVisitor::Field;
    void Range(const char* name, double& value, const FieldRange& range) override;
    bool BeginRecord(const char* name) override;
    void EndRecord() override;
    bool BeginList(const char* name, size_t& size) override;
    void EndList() override;

    // Values outside a declared range become errors (off by default: the owner validates them).
    void SetCheckRanges(bool on) { checkRanges_ = on; }
    // Notes the keys of the object being read that no field asked for, but for those in also;
    // nested records are checked when they end, the root only through this call.
    void NoteUnknownKeys(const std::vector<std::string>& also = {});
    // "path: unknown key 'x' (nearest known: 'y')", in reading order.
    const std::vector<std::string>& UnknownKeys() const { return unknown_; }

    bool Ok() const { return errors_.empty(); }
    const std::vector<std::string>& Errors() const { return errors_; }
    // All errors joined by "; " (empty when Ok).
    std::string ErrorText() const;

    // The node of a field in the object being read, or nullptr when absent. With name nullptr (a list
    // element) it takes the next element of the list being read: call it exactly once per element.
    const nlohmann::ordered_json* Find(const char* name);
    // Records an error "<path>: <message>" for a field; call it after Find(name) for list elements.
    void Fail(const char* name, std::string_view message);
    // Dotted path of a field from the root, e.g. "cannons[2].levels.speed".
    std::string PathOf(const char* name) const;
    // The object or list being read now.
    const nlohmann::ordered_json& Current() const { return *frames_.back().node; }

protected:
    // Number of a field's node into out, with range checks; false (error recorded) when it does not fit.
    bool ReadFloat(const nlohmann::ordered_json& node, const char* name, float& out);
    bool ReadDouble(const nlohmann::ordered_json& node, const char* name, double& out);
    bool ReadInt(const nlohmann::ordered_json& node, const char* name, int64_t min, int64_t max,
                 int64_t& out);

private:
    struct Frame {
        const nlohmann::ordered_json* node;
        const char* name;  // the field this frame was entered from; nullptr for a list element or the root
        size_t index;      // position in the parent list when name is nullptr
        size_t next;       // next element to take, for lists
        std::vector<std::string> asked;  // keys the fields looked for, for objects
    };
    void Push(const nlohmann::ordered_json& node, const char* name);
    void WrongType(const char* name, const char* expected, const nlohmann::ordered_json& found);
    // Enters a math value given as a record or as an array of minArray..count numbers; array tells
    // which, so the parts are read by key or by position. The caller pops the frame when true.
    bool EnterMath(const char* name, size_t count, size_t minArray, bool& array);
    void ReadByte(const char* name, uint8_t& v);

    std::vector<Frame> frames_;
    std::vector<std::string> errors_;
    std::vector<std::string> unknown_;
    bool checkRanges_ = false;
};

// Edit distance between two names, for "did you mean" hints.
size_t NameDistance(std::string_view a, std::string_view b);

}  // namespace engine
