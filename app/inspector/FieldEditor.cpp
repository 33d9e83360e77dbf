#include "app/inspector/FieldEditor.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scene/AssetRef.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"

namespace inspector {

namespace {

// Drag speed that suits a value's size: fine for small gains, coarse for big distances.
float Speed(double v) {
    const double a = std::fabs(v);
    return static_cast<float>(a < 1 ? 0.01 : a * 0.01);
}

}  // namespace

std::string FieldEditor::Label(const char* name) {
    std::string label = name ? name : "[" + std::to_string(elements_.empty() ? 0 : elements_.back()++) + "]";
    return label + "##f" + std::to_string(id_++);
}

void FieldEditor::Hold(const char* name, Kind kind, void* value) {
    Flush();
    heldKind_ = kind;
    held_ = value;
    heldLabel_ = Label(name);
}

void FieldEditor::Flush() {
    if (heldKind_ == Kind::None) return;
    const char* label = heldLabel_.c_str();
    switch (heldKind_) {
        case Kind::Int32: {
            auto* v = static_cast<int32_t*>(held_);
            Note(ImGui::DragScalar(label, ImGuiDataType_S32, v, 0.2f));
            break;
        }
        case Kind::Int64: {
            auto* v = static_cast<int64_t*>(held_);
            Note(ImGui::DragScalar(label, ImGuiDataType_S64, v, 0.2f));
            break;
        }
        case Kind::Float: {
            auto* v = static_cast<float*>(held_);
            Note(ImGui::DragFloat(label, v, Speed(*v), 0, 0, "%.4g"));
            break;
        }
        case Kind::Double: {
            auto* v = static_cast<double*>(held_);
            Note(ImGui::DragScalar(label, ImGuiDataType_Double, v, Speed(*v), nullptr, nullptr, "%.6g"));
            break;
        }
        case Kind::None:
            break;
    }
    heldKind_ = Kind::None;
}

void FieldEditor::Range(const char*, double& value, const engine::FieldRange& range) {
    if (heldKind_ == Kind::None) return;
    const std::string label = heldLabel_;
    const bool integral = heldKind_ == Kind::Int32 || heldKind_ == Kind::Int64;
    heldKind_ = Kind::None;
    // Our value goes back into the field through the range hook.
    double lo = range.min, hi = range.max;
    bool edited = false;
    if (std::isfinite(lo) && std::isfinite(hi)) {
        if (integral) {
            int64_t i = static_cast<int64_t>(value);
            const int64_t ilo = static_cast<int64_t>(lo), ihi = static_cast<int64_t>(hi);
            edited = ImGui::SliderScalar(label.c_str(), ImGuiDataType_S64, &i, &ilo, &ihi);
            if (edited) value = static_cast<double>(i);
        } else {
            edited = ImGui::SliderScalar(label.c_str(), ImGuiDataType_Double, &value, &lo, &hi, "%.4g");
        }
    } else {
        // One open end: a drag field that stops at the bound it has.
        const double* minp = std::isfinite(lo) ? &lo : nullptr;
        const double* maxp = std::isfinite(hi) ? &hi : nullptr;
        edited = ImGui::DragScalar(label.c_str(), ImGuiDataType_Double, &value,
                                   integral ? 0.2f : Speed(value), minp, maxp, integral ? "%.0f" : "%.4g");
        if (edited && integral) value = std::round(value);
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", range.Describe().c_str());
    Note(edited);
}

void FieldEditor::Enum(const char*, int32_t& value, engine::EnumNames names) {
    if (heldKind_ != Kind::Int32 || names.empty()) {
        Flush();  // the number is drawn while it is still in reach
        return;
    }
    heldKind_ = Kind::None;
    const char* current = nullptr;
    for (const engine::EnumName& n : names)
        if (n.value == value) {
            current = n.name;
            break;
        }
    const std::string unnamed = std::to_string(value);
    if (!ImGui::BeginCombo(heldLabel_.c_str(), current ? current : unnamed.c_str())) return;
    for (const engine::EnumName& n : names) {
        ImGui::PushID(n.name);
        if (ImGui::Selectable(n.name, n.value == value) && n.value != value) {
            value = n.value;
            Note(true);
        }
        ImGui::PopID();
    }
    ImGui::EndCombo();
}

void FieldEditor::Field(const char* name, bool& v) {
    Flush();
    Note(ImGui::Checkbox(Label(name).c_str(), &v));
}
void FieldEditor::Field(const char* name, int32_t& v) {
    Hold(name, Kind::Int32, &v);
}
void FieldEditor::Field(const char* name, int64_t& v) {
    Hold(name, Kind::Int64, &v);
}
void FieldEditor::Field(const char* name, float& v) {
    Hold(name, Kind::Float, &v);
}
void FieldEditor::Field(const char* name, double& v) {
    Hold(name, Kind::Double, &v);
}

void FieldEditor::Field(const char* name, std::string& v) {
    Flush();
    char buffer[256];
    const size_t n = std::min(v.size(), sizeof(buffer) - 1);
    v.copy(buffer, n);
    buffer[n] = 0;
    if (ImGui::InputText(Label(name).c_str(), buffer, sizeof(buffer), ImGuiInputTextFlags_EnterReturnsTrue)) {
        v = buffer;
        Note(true);
    }
}

void FieldEditor::Field(const char* name, engine::Vector2& v) {
    Flush();
    Note(ImGui::DragFloat2(Label(name).c_str(), &v.x, 0.01f, 0, 0, "%.3f"));
}
void FieldEditor::Field(const char* name, engine::Vector3& v) {
    Flush();
    Note(ImGui::DragFloat3(Label(name).c_str(), &v.x, 0.01f, 0, 0, "%.3f"));
}
void FieldEditor::Field(const char* name, engine::Quaternion& v) {
    Flush();
    // Angles read better than a quaternion's parts.
    engine::Vector3 euler = v.EulerAngles();
    if (ImGui::DragFloat3(Label(name).c_str(), &euler.x, 0.5f, 0, 0, "%.1f")) {
        v = engine::Quaternion::Euler(euler);
        Note(true);
    }
}
void FieldEditor::Field(const char* name, engine::Color& v) {
    Flush();
    Note(ImGui::ColorEdit4(Label(name).c_str(), &v.r, ImGuiColorEditFlags_Float | ImGuiColorEditFlags_HDR));
}
void FieldEditor::Field(const char* name, engine::Color32& v) {
    Flush();
    float c[4] = {v.r / 255.0f, v.g / 255.0f, v.b / 255.0f, v.a / 255.0f};
    if (ImGui::ColorEdit4(Label(name).c_str(), c)) {
        auto byte = [](float f) {
            return static_cast<uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255));
        };
        v = engine::Color32(byte(c[0]), byte(c[1]), byte(c[2]), byte(c[3]));
        Note(true);
    }
}

void FieldEditor::Field(const char* name, engine::ObjectRefField& ref) {
    Flush();
    std::string target = "(none)";
    if (engine::Object* o = ref.GetObject()) {
        if (auto* node = dynamic_cast<engine::Node*>(o))
            target = node->name;
        else if (auto* c = dynamic_cast<engine::Component*>(o))
            target = (c->GetNode() ? c->GetNode()->name : std::string("?")) + " (" + c->TypeName() + ")";
    }
    const std::string label = Label(name);
    ImGui::LabelText(label.c_str(), "-> %s", target.c_str());
}

void FieldEditor::Field(const char* name, engine::AssetRefField& asset) {
    Flush();
    const std::string label = Label(name);
    ImGui::LabelText(label.c_str(), "%s", asset.path.empty() ? "(none)" : asset.path.c_str());
}

bool FieldEditor::BeginRecord(const char* name) {
    Flush();
    if (!ImGui::TreeNode(Label(name).c_str())) return false;
    elements_.push_back(0);  // a record's fields are named; this keeps list counters apart
    return true;
}
void FieldEditor::EndRecord() {
    Flush();
    elements_.pop_back();
    ImGui::TreePop();
}

bool FieldEditor::BeginList(const char* name, size_t& size) {
    Flush();
    std::string label =
        (name ? std::string(name) : "[" + std::to_string(elements_.empty() ? 0 : elements_.back()++) + "]") +
        " (" + std::to_string(size) + ")##f" + std::to_string(id_++);
    if (!ImGui::TreeNode(label.c_str())) return false;
    elements_.push_back(0);
    return true;
}
void FieldEditor::EndList() {
    Flush();
    elements_.pop_back();
    ImGui::TreePop();
}

}  // namespace inspector
