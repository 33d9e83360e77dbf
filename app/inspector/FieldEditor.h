#pragma once
// Draws a component's (or any record's) fields as editing widgets: numbers as drag fields, or
// sliders where both ends of a declared range are known, enums as a choice of their values' names,
// booleans as boxes, colours as swatches, vectors as rows of drag fields, references by the name
// of what they point at. Edits go straight into the fields; Changed() tells whether this pass made
// any.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Fields.h"

namespace inspector {

class FieldEditor final : public engine::FieldVisitor {
public:
    bool IsReading() const override { return false; }
    bool Changed() const { return changed_; }
    // Draws the last number still waiting to learn whether it has a range; call after Fields().
    void Finish() { Flush(); }

    void Field(const char* name, bool& v) override;
    void Field(const char* name, int32_t& v) override;
    void Field(const char* name, int64_t& v) override;
    void Field(const char* name, float& v) override;
    void Field(const char* name, double& v) override;
    void Field(const char* name, std::string& v) override;
    void Field(const char* name, engine::Vector2& v) override;
    void Field(const char* name, engine::Vector3& v) override;
    void Field(const char* name, engine::Quaternion& v) override;
    void Field(const char* name, engine::Color& v) override;
    void Field(const char* name, engine::Color32& v) override;
    void Field(const char* name, engine::ObjectRefField& ref) override;
    void Field(const char* name, engine::AssetRefField& asset) override;
    void Range(const char* name, double& value, const engine::FieldRange& range) override;
    // Named values as a combo of their names; an enum without names stays a number.
    void Enum(const char* name, int32_t& value, engine::EnumNames names) override;
    bool BeginRecord(const char* name) override;
    void EndRecord() override;
    bool BeginList(const char* name, size_t& size) override;
    void EndList() override;

private:
    enum class Kind { None, Int32, Int64, Float, Double };
    // A number is drawn once the visitor knows whether a range follows it.
    void Hold(const char* name, Kind kind, void* value);
    void Flush();
    // The label of a field, or "[i]" for the next element of the current list.
    std::string Label(const char* name);
    void Note(bool edited) { changed_ = changed_ || edited; }

    Kind heldKind_ = Kind::None;
    void* held_ = nullptr;
    std::string heldLabel_;
    std::vector<size_t> elements_;  // next element index of each open list
    int id_ = 0;                    // unique widget ids within one pass
    bool changed_ = false;
};

}  // namespace inspector
