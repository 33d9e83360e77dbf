#pragma once
// Remembers what the inspector changed on live nodes, as changes to the templates they came from,
// and writes them as an overrides file (--overrides reads it at the next start).
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace engine {
class Component;
class Node;
}  // namespace engine

namespace inspector {

class OverrideRecorder {
public:
    // The template a node came from and its path inside it; false for a node built by code.
    static bool Place(const engine::Node& node, std::string& templatePath, std::string& nodePath);

    // The component's fields as the overrides file writes them.
    static nlohmann::ordered_json Snapshot(engine::Component& c);
    // Notes every top-level field whose value differs from before; false when the node came from
    // no template (nothing to record).
    bool RecordComponent(engine::Component& c, const nlohmann::ordered_json& before);
    // Notes the node's transform and activity.
    bool RecordTransform(const engine::Node& node);

    bool Empty() const { return changes_.empty(); }
    const nlohmann::ordered_json& Changes() const { return changes_; }
    // Writes the file (replacing it); false with the reason when it cannot.
    bool Save(const std::filesystem::path& file, std::string& why) const;

private:
    nlohmann::ordered_json changes_ = nlohmann::ordered_json::object();
};

}  // namespace inspector
