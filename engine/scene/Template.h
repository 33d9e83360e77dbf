#pragma once
// Object templates: a node tree with components and their settings, stored as JSON under content/,
// parsed once into a prototype and copied on each Instantiate.
//
// Node:     {"name": "Walker", "active": true, "layer": 0,
//            "position": [x,y,z], "rotation": [x,y,z,w] | "euler": [x,y,z], "scale": [x,y,z],
//            "components": [{"type": "Rigidbody", "mass": 2, "target": {"ref": "Body/Hips"}}],
//            "children": [ ...nodes... ]}
// Nested:   {"template": "Enemies/Walker", "name": "Walker1", "position": [...],
//            "overrides": {"Body/Hips": {"active": false, "Rigidbody": {"mass": 3}}}}
// A reference {"ref": "A/B"} is a path from the template's root ("" is the root itself);
// a resource {"asset": "Folder/Name"} is loaded through Resources when the template is read.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"

namespace engine {

class Resources;

class Template {
public:
    Template(std::string path, std::unique_ptr<Node> root) : path_(std::move(path)), root_(std::move(root)) {}

    const std::string& Path() const { return path_; }
    const Node& Root() const { return *root_; }

    // A copy under parent, keeping the template's local placement.
    Node* Instantiate(Node* parent) const { return engine::Instantiate(*root_, parent); }
    Node* Instantiate(Scene* scene) const { return engine::Instantiate(*root_, scene); }
    // The first component of type T on the copy's root (nullptr, and no copy left behind, when absent).
    template <class T>
    T* InstantiateAs(Node* parent) const {
        if (!root_->GetComponent<T>()) return nullptr;
        Node* copy = Instantiate(parent);
        return copy ? copy->GetComponent<T>() : nullptr;
    }

private:
    std::string path_;
    std::unique_ptr<Node> root_;
};

// What a strict read of one template found: every error ("place: what"), every unknown key, and
// the template when there were no errors.
struct TemplateCheck {
    std::shared_ptr<Template> value;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

class TemplateLoader {
public:
    // Nodes nested deeper than this are refused (the file and the depth are logged).
    static constexpr int kMaxDepth = 256;

    TemplateLoader(const ComponentRegistry& registry, Resources* resources)
        : registry_(registry), resources_(resources) {}

    // Parses template text. Errors are logged naming the file and the place; the result is then null.
    // Unknown keys are logged as warnings naming the file and the place.
    std::shared_ptr<Template> Parse(std::string_view text, const std::string& path);
    // Reads on past every problem it can, checking declared ranges too, and reports them all;
    // nothing is logged. Nested templates still load (and log) through Resources.
    TemplateCheck Check(std::string_view text, const std::string& path);
    // Loads "Folder/Name" through Resources (path + ".json"); null (logged when logMissing) when missing.
    std::shared_ptr<Template> Load(const std::string& path, bool logMissing = true);

    // Makes Resources::Load<Template>(path) go through this loader.
    void RegisterWith(Resources& resources);

    // Changes put over templates as they are read, never into their files:
    //   {"Enemies/Walker": {"Body/Hips": {"Rigidbody": {"mass": 3}}, "": {"active": true}}}
    // (per template, the form of a nested template's "overrides"). A change that does not fit is
    // logged naming the source, the template and the field, and left out; the rest apply. False
    // (logged) when the text is no such object.
    bool SetOverrides(std::string_view jsonText, const std::string& source);

private:
    struct Overrides;
    void ApplyOverrides(Node& root, const std::string& path);

    TemplateCheck Build(std::string_view text, const std::string& path, bool strict);

    const ComponentRegistry& registry_;
    Resources* resources_;
    std::vector<std::string> loading_;  // paths being read, to catch a template that nests itself
    std::shared_ptr<Overrides> overrides_;
};

}  // namespace engine
