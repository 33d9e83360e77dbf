#include "app/inspector/OverrideRecorder.h"

#include <fstream>

#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "engine/storage/JsonFields.h"

namespace inspector {

bool OverrideRecorder::Place(const engine::Node& node, std::string& templatePath, std::string& nodePath) {
    // The nearest template root above (or at) the node: editing a robot's part changes the robot's
    // template, which every level holding that robot then uses.
    for (const engine::Node* n = &node; n; n = n->Parent())
        if (n->sourceTemplate) {
            templatePath = *n->sourceTemplate;
            nodePath = node.PathFrom(n);
            return true;
        }
    return false;
}

nlohmann::ordered_json OverrideRecorder::Snapshot(engine::Component& c) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    engine::JsonWriter writer(out);
    c.Fields(writer);
    return out;
}

bool OverrideRecorder::RecordComponent(engine::Component& c, const nlohmann::ordered_json& before) {
    std::string tpl, path;
    if (!c.GetNode() || !Place(*c.GetNode(), tpl, path)) return false;
    const nlohmann::ordered_json after = Snapshot(c);
    for (auto it = after.begin(); it != after.end(); ++it) {
        auto old = before.find(it.key());
        if (old != before.end() && *old == it.value()) continue;
        changes_[tpl][path][c.TypeName()][it.key()] = it.value();
    }
    return true;
}

bool OverrideRecorder::RecordTransform(const engine::Node& node) {
    std::string tpl, path;
    if (!Place(node, tpl, path)) return false;
    auto& entry = changes_[tpl][path];
    const engine::Vector3 p = node.LocalPosition();
    const engine::Quaternion r = node.LocalRotation();
    const engine::Vector3 s = node.LocalScale();
    entry["active"] = node.ActiveSelf();
    entry["position"] = {p.x, p.y, p.z};
    entry["rotation"] = {r.x, r.y, r.z, r.w};
    entry["scale"] = {s.x, s.y, s.z};
    return true;
}

bool OverrideRecorder::Save(const std::filesystem::path& file, std::string& why) const {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        why = "cannot write " + file.string();
        return false;
    }
    out << engine::DumpJson(changes_, true) << "\n";
    if (!out.good()) {
        why = "writing " + file.string() + " failed";
        return false;
    }
    return true;
}

}  // namespace inspector
