/*
 * Builds a JSON tree from calls that visit fields one at a time. The top of stack_ is the
 * container being filled: Begin calls add a child there and push it, End calls pop back to its
 * parent, so the two must pair up and nest.
 */
#include "engine/storage/JsonFields.h"

namespace engine {

using nlohmann::ordered_json;

JsonWriter::JsonWriter() : own_(ordered_json::object()) {
    stack_.push_back(&own_);
}

JsonWriter::JsonWriter(ordered_json& target) {
    // An object keeps its existing members; any other kind of value is replaced by an empty
    // object.
    if (!target.is_object()) target = ordered_json::object();
    stack_.push_back(&target);
}

// The parent is never touched while a child is open, so the pointers on the stack stay valid.
ordered_json& JsonWriter::Add(const char* name) {
    ordered_json& current = *stack_.back();
    // Inside a list the name is ignored and the call appends a new element.
    if (current.is_array()) {
        current.push_back(nullptr);
        return current.back();
    }
    return current[name ? name : ""];
}

void JsonWriter::Field(const char* name, bool& v) {
    Add(name) = v;
}
void JsonWriter::Field(const char* name, int32_t& v) {
    Add(name) = v;
}
void JsonWriter::Field(const char* name, int64_t& v) {
    Add(name) = v;
}
void JsonWriter::Field(const char* name, float& v) {
    Add(name) = JsonFloat(v);
}
void JsonWriter::Field(const char* name, double& v) {
    Add(name) = JsonDouble(v);
}
void JsonWriter::Field(const char* name, std::string& v) {
    Add(name) = v;
}

bool JsonWriter::BeginRecord(const char* name) {
    ordered_json& node = Add(name);
    node = ordered_json::object();
    stack_.push_back(&node);
    return true;
}

void JsonWriter::EndRecord() {
    // The bottom entry stays, so a surplus call leaves the root open for writing.
    if (stack_.size() > 1) stack_.pop_back();
}

bool JsonWriter::BeginList(const char* name, size_t& size) {
    ordered_json& node = Add(name);
    node = ordered_json::array();
    node.get_ref<ordered_json::array_t&>().reserve(size);
    stack_.push_back(&node);
    return true;
}

void JsonWriter::EndList() {
    if (stack_.size() > 1) stack_.pop_back();
}

}  // namespace engine
