/*
 * Breaks vectors, rotations and colours into named scalar fields inside a record, so a visitor
 * that handles only scalars and records can carry them. Each overload stops when BeginRecord
 * refuses, leaving the value untouched and skipping EndRecord, which pairs only with a successful
 * begin.
 */
#include "engine/core/Fields.h"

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

}  // namespace engine
