#pragma once
// Plain records <-> JSON text through their one field list (engine/core/Fields.h).
//
//   std::string text = engine::ToJson(saveData);            // keys in declared order
//   std::string error;
//   SaveData loaded;                                        // defaults for keys the text lacks
//   if (!engine::FromJson(text, loaded, &error)) { /* log error, use a fresh record */ }
//
// Reading applies the keys present and keeps the record's current values for the others; unknown
// keys are ignored. Malformed text, a top level that is not an object, a wrong-typed field or a
// number out of the field's range make FromJson return false with a message naming the field path
// (e.g. "cannons[1].levels.speed: expected an integer, found string"); a copyable record is then
// left exactly as it was (the usual plain record), others may be partly filled. Nothing here throws
// and nothing here logs: callers log in their own words.
//
// Floats are written in their shortest round-trip form (1.1f -> 1.1); NaN and infinities, which JSON
// cannot hold, are written as null and read back as NaN.
//
// This header stays light (no JSON library); engine/storage/JsonFields.h has the visitors themselves.
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/core/Fields.h"

namespace engine {

// A record seen through its field list, so the work can live in a .cpp.
struct RecordFields {
    void* record;
    void (*fields)(void* record, FieldVisitor& v);

    template <detail::HasFields T>
    static RecordFields Of(T& r) {
        return {&r, [](void* p, FieldVisitor& v) { static_cast<T*>(p)->Fields(v); }};
    }
};

std::string WriteJson(RecordFields record, bool pretty);
bool ReadJsonText(std::string_view text, RecordFields record, std::string* error);
bool ReadJsonNode(const nlohmann::ordered_json& node, RecordFields record, std::string* error);

// How far a forgiving read got: every field, every field but the bad ones (named in the message), or
// nothing because the text is not a JSON object.
enum class ReadOutcome { Ok, Partial, Unreadable };
ReadOutcome ReadJsonTextLenient(std::string_view text, RecordFields record, std::string* problems);

// Compact text by default; pretty indents by two spaces.
template <detail::HasFields T>
std::string ToJson(const T& record, bool pretty = false) {
    // The writer only reads the fields; Fields() is non-const because the same list also loads.
    return WriteJson(RecordFields::Of(const_cast<T&>(record)), pretty);
}

template <detail::HasFields T>
bool FromJson(std::string_view text, T& record, std::string* error = nullptr) {
    if constexpr (std::is_copy_constructible_v<T> && std::is_move_assignable_v<T>) {
        T copy = record;
        if (!ReadJsonText(text, RecordFields::Of(copy), error)) return false;
        record = std::move(copy);
        return true;
    } else {
        return ReadJsonText(text, RecordFields::Of(record), error);
    }
}

// Like FromJson, but one bad field does not cost the others: the good fields are applied, the bad
// ones keep their current values and are named in *problems (Partial). Unreadable text leaves the
// record as it was. For stored progress, where keeping most of a record beats a fresh one.
template <detail::HasFields T>
ReadOutcome FromJsonLenient(std::string_view text, T& record, std::string* problems = nullptr) {
    if constexpr (std::is_copy_constructible_v<T> && std::is_move_assignable_v<T>) {
        T copy = record;
        ReadOutcome outcome = ReadJsonTextLenient(text, RecordFields::Of(copy), problems);
        if (outcome != ReadOutcome::Unreadable) record = std::move(copy);
        return outcome;
    } else {
        return ReadJsonTextLenient(text, RecordFields::Of(record), problems);
    }
}

// From a node already parsed (for example a part of a larger document).
template <detail::HasFields T>
bool FromJsonNode(const nlohmann::ordered_json& node, T& record, std::string* error = nullptr) {
    if constexpr (std::is_copy_constructible_v<T> && std::is_move_assignable_v<T>) {
        T copy = record;
        if (!ReadJsonNode(node, RecordFields::Of(copy), error)) return false;
        record = std::move(copy);
        return true;
    } else {
        return ReadJsonNode(node, RecordFields::Of(record), error);
    }
}

}  // namespace engine
