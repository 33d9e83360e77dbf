#include "engine/scene/Template.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/AssetRef.h"
#include "engine/storage/JsonFields.h"

namespace engine {

namespace {

using json = nlohmann::ordered_json;

// ref points into a component that the tree under construction owns, so an entry is good only
// while that tree lives. place is kept for error messages, because resolving happens after the
// JSON has been walked.
struct PendingRef {
    ObjectRefField* ref;
    std::string place;
};

// Reads component settings; references are kept as paths until the whole tree exists,
// resources are loaded on the spot.
class TemplateFieldReader final : public JsonReader {
public:
    TemplateFieldReader(const json& object, Resources* resources, std::vector<PendingRef>& pending)
        : JsonReader(object), resources_(resources), pending_(pending) {}

    using JsonReader::Field;

    // A missing key leaves the reference alone, which lets an override change some fields and keep
    // the rest. An explicit null empties it and drops its path.
    void Field(const char* name, ObjectRefField& ref) override {
        const json* n = Find(name);
        if (!n) return;
        if (n->is_null()) {
            ref.Reset();
            ref.pendingPath.clear();
            return;
        }
        // For a value that is not an object, end() stands in as the result, so one test covers
        // both a wrong kind of value and a missing "ref" key.
        auto it = n->is_object() ? n->find("ref") : n->end();
        if (it == n->end() || !it->is_string()) {
            Fail(name, "expected {\"ref\": \"path/in/template\"} or null");
            return;
        }
        // Drops a target the field may already have from a nested template, so that the new path
        // replaces it.
        ref.Reset();
        ref.pendingPath = it->get<std::string>();
        pending_.push_back({&ref, PathOf(name)});
    }

    void Field(const char* name, AssetRefField& asset) override {
        const json* n = Find(name);
        if (!n) return;
        if (n->is_null()) {
            asset.path.clear();
            return;
        }
        // Two spellings are accepted: a bare "Folder/Name" string, or an object with that string
        // under "asset".
        const json* p = n;
        if (n->is_object()) {
            auto it = n->find("asset");
            p = it == n->end() ? nullptr : &*it;
        }
        if (!p || !p->is_string()) {
            Fail(name, "expected {\"asset\": \"Folder/Name\"} or null");
            return;
        }
        asset.path = p->get<std::string>();
        // An empty path means no asset and is not an error, even when there are no resources to
        // load from.
        if (asset.path.empty()) return;
        if (!resources_) {
            Fail(name, "no resources to load '" + asset.path + "' from");
        } else if (!asset.LoadFrom(*resources_)) {
            Fail(name, "resource '" + asset.path + "' could not be loaded");
        }
    }

private:
    Resources* resources_;
    std::vector<PendingRef>& pending_;
};

// The keys a node (or an override of one) may set on itself.
struct NodeHeader {
    std::string name;
    bool active = true;
    int32_t layer = 0;
    Vector3 position;
    Quaternion rotation;
    Vector3 euler;
    Vector3 scale{1, 1, 1};
    void Fields(FieldVisitor& v) {
        Visit(v, "name", name);
        Visit(v, "active", active);
        Visit(v, "layer", layer, FieldRange::Between(0, 31));
        Visit(v, "position", position);
        Visit(v, "rotation", rotation);
        Visit(v, "euler", euler);
        Visit(v, "scale", scale);
    }
};

// Tells a node's own keys from component type names inside an override. It has to cover each key
// NodeHeader reads: a new one left out here would be looked up as a component by ApplyOverrides
// and fail the build. The structural keys are listed too, so an override passes over them.
bool IsHeaderKey(const std::string& k) {
    static const char* keys[] = {"name",  "active",     "layer",    "position", "rotation", "euler",
                                 "scale", "components", "children", "template", "overrides"};
    return std::any_of(std::begin(keys), std::end(keys), [&](const char* h) { return k == h; });
}

}  // namespace

// One Parse call: the file, the errors so far and the references still to resolve.
struct TemplateBuild {
    const ComponentRegistry& registry;
    Resources* resources;
    TemplateLoader& loader;
    std::string file;
    std::vector<std::string> errors;
    // Shared by every component reader of this build, nested overrides included, and emptied of
    // meaning only once ResolveRefs has run.
    std::vector<PendingRef> pending;

    // Strict builds (content checks) go on past every problem they can step over, so that one run
    // names them all, and treat values outside their declared ranges as errors.
    bool strict = false;
    std::vector<std::string> warnings;  // unknown keys

    void Error(const std::string& place, const std::string& message) {
        errors.push_back(place.empty() ? message : place + ": " + message);
    }
    // Field errors of a reader, each on its own; "place.path: what".
    void ReaderErrors(const std::string& place, const JsonReader& reader) {
        for (const std::string& e : reader.Errors()) errors.push_back(place.empty() ? e : place + "." + e);
    }
    void ReaderWarnings(const std::string& place, const JsonReader& reader) {
        for (const std::string& w : reader.UnknownKeys())
            warnings.push_back(place.empty() ? w : place + "." + w);
    }

    // Applies the header keys present in object to node; false on a bad value. The keys a node
    // object may hold beside its header are in also (for unknown-key notes).
    bool ApplyHeader(const json& object, Node& node, const std::string& place,
                     const std::vector<std::string>& also) {
        NodeHeader h;
        h.name = node.name;
        h.active = node.ActiveSelf();
        h.layer = node.layer;
        h.position = node.LocalPosition();
        h.rotation = node.LocalRotation();
        h.scale = node.LocalScale();
        JsonReader reader(object);
        reader.SetCheckRanges(true);
        h.Fields(reader);
        reader.NoteUnknownKeys(also);
        ReaderWarnings(place, reader);
        if (!reader.Ok()) {
            ReaderErrors(place, reader);
            return false;
        }
        node.name = h.name;
        node.SetActive(h.active);
        node.layer = h.layer;
        node.SetLocalPosition(h.position);
        node.SetLocalRotation(object.contains("euler") ? Quaternion::Euler(h.euler)
                                                       : h.rotation.Normalized());
        node.SetLocalScale(h.scale);
        return true;
    }

    bool ReadFields(const json& object, Component& c, const std::string& place,
                    const std::vector<std::string>& also) {
        TemplateFieldReader reader(object, resources, pending);
        reader.SetCheckRanges(strict);
        const size_t pendingBefore = pending.size();
        c.Fields(reader);
        for (size_t i = pendingBefore; i < pending.size(); ++i)
            pending[i].place = place + "." + pending[i].place;
        reader.NoteUnknownKeys(also);
        ReaderWarnings(place, reader);
        if (!reader.Ok()) {
            ReaderErrors(place, reader);
            return strict;  // the bad values were not applied; a check reads on
        }
        return true;
    }

    bool AddComponents(const json& object, Node& node, const std::string& place) {
        auto it = object.find("components");
        if (it == object.end()) return true;
        if (!it->is_array()) {
            Error(place + ".components", "expected an array");
            return false;
        }
        for (size_t i = 0; i < it->size(); ++i) {
            const json& entry = (*it)[i];
            std::string here = place + ".components[" + std::to_string(i) + "]";
            if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) {
                Error(here, "expected an object with a \"type\" name");
                if (strict) continue;
                return false;
            }
            std::string type = entry["type"].get<std::string>();
            std::unique_ptr<Component> c = registry.Create(type);
            if (!c) {
                Error(here, "unknown component type '" + type + "'");
                if (strict) continue;
                return false;
            }
            if (!ReadFields(entry, *c, here + "(" + type + ")", {"type"})) return false;
            node.Attach(std::move(c));  // not in a scene: no Awake
        }
        return true;
    }

    bool AddChildren(const json& object, Node& node, const std::string& place, int depth) {
        auto it = object.find("children");
        if (it == object.end()) return true;
        if (!it->is_array()) {
            Error(place + ".children", "expected an array");
            return false;
        }
        for (size_t i = 0; i < it->size(); ++i) {
            std::unique_ptr<Node> child =
                BuildNode((*it)[i], place + ".children[" + std::to_string(i) + "]", depth + 1);
            if (!child) {
                if (strict && depth < TemplateLoader::kMaxDepth) continue;
                return false;
            }
            node.AdoptChild(std::move(child));
        }
        return true;
    }

    bool ApplyOverrides(const json& object, Node& root, const std::string& place) {
        auto it = object.find("overrides");
        if (it == object.end()) return true;
        if (!it->is_object()) {
            Error(place + ".overrides", "expected an object of \"path\": {...}");
            return false;
        }
        bool ok = true;
        auto fail = [&](const std::string& where, const std::string& what) {
            Error(where, what);
            ok = false;
            return strict;  // go on with the next override
        };
        for (auto& [path, changes] : it->items()) {
            std::string here = place + ".overrides[\"" + path + "\"]";
            Node* target = root.Find(path);
            if (!target) {
                if (fail(here, "no node at this path in the nested template")) continue;
                return false;
            }
            if (!changes.is_object()) {
                if (fail(here, "expected an object")) continue;
                return false;
            }
            // Keys beside the header name components of that node, checked below.
            std::vector<std::string> others;
            for (auto c = changes.begin(); c != changes.end(); ++c) others.push_back(c.key());
            if (!ApplyHeader(changes, *target, here, others) && !strict) return false;
            for (auto& [key, fields] : changes.items()) {
                if (IsHeaderKey(key)) continue;
                Component* c = nullptr;
                for (size_t i = 0; i < target->ComponentCount() && !c; ++i)
                    if (key == target->ComponentAt(i)->TypeName()) c = target->ComponentAt(i);
                if (!c) {
                    if (fail(here, "no component '" + key + "' on that node")) continue;
                    return false;
                }
                if (!fields.is_object()) {
                    if (fail(here + "." + key, "expected an object of fields")) continue;
                    return false;
                }
                if (!ReadFields(fields, *c, here + "." + key, {})) return false;
            }
        }
        return ok || strict;
    }

    std::unique_ptr<Node> BuildNode(const json& object, const std::string& place, int depth) {
        // Building recurses per level: a limit keeps a hostile file from exhausting the stack.
        if (depth > TemplateLoader::kMaxDepth) {
            Error("", "nodes are nested " + std::to_string(depth) + " deep, more than the limit of " +
                          std::to_string(TemplateLoader::kMaxDepth));
            return nullptr;
        }
        if (!object.is_object()) {
            Error(place, "expected a node object");
            return nullptr;
        }
        std::unique_ptr<Node> node;
        if (auto t = object.find("template"); t != object.end()) {
            if (!t->is_string()) {
                Error(place + ".template", "expected a template path");
                return nullptr;
            }
            std::shared_ptr<Template> nested = loader.Load(t->get<std::string>(), false);
            if (!nested) {
                Error(place, "nested template '" + t->get<std::string>() + "' could not be loaded");
                return nullptr;
            }
            node = CloneDetached(nested->Root());
            if (!ApplyOverrides(object, *node, place)) return nullptr;
        } else {
            node = std::make_unique<Node>("Node");
        }
        static const std::vector<std::string> kNodeKeys = {"components", "children", "template", "overrides"};
        static const std::vector<std::string> kRootKeys = {"components", "children", "template", "overrides",
                                                           kGeneratedByKey};
        if (!ApplyHeader(object, *node, place, depth == 1 ? kRootKeys : kNodeKeys) && !strict) return nullptr;
        std::string here = place.empty() ? node->name : place + "(" + node->name + ")";
        if (!AddComponents(object, *node, here)) return nullptr;
        if (!AddChildren(object, *node, here, depth)) return nullptr;
        return node;
    }

    bool ResolveRefs(Node& root) {
        bool ok = true;
        for (auto& p : pending) {
            Node* target = root.Find(p.ref->pendingPath);
            if (!target) {
                Error(p.place, "reference '" + p.ref->pendingPath + "' names no node in the template");
                ok = false;
            } else if (!p.ref->AssignFrom(target)) {
                Error(p.place, "node '" + p.ref->pendingPath + "' has no " + p.ref->TargetType().name());
                ok = false;
            }
            p.ref->pendingPath.clear();
            if (!ok && !strict) return false;
        }
        return ok;
    }
};

namespace {
void MendRanges(Node& node, const std::string& prefix) {
    for (size_t i = 0; i < node.ComponentCount(); ++i) {
        Component& c = *node.ComponentAt(i);
        for (const RangeProblem& p : CheckRanges(c))
            Log::Error(prefix + node.name + "." + c.TypeName() + "." + p.Text());
    }
    for (size_t i = 0; i < node.ChildCount(); ++i) MendRanges(*node.Child(i), prefix);
}
}  // namespace

struct TemplateLoader::Overrides {
    json byTemplate;
    std::string source;
};

bool TemplateLoader::SetOverrides(std::string_view jsonText, const std::string& source) {
    auto o = std::make_shared<Overrides>();
    o->source = source;
    std::string parseError;
    if (!ParseJson(jsonText, o->byTemplate, &parseError) || !o->byTemplate.is_object()) {
        Log::Error("Overrides " + source + ": " +
                   (parseError.empty() ? "expected an object of \"template\": {...}" : parseError));
        return false;
    }
    overrides_ = std::move(o);
    return true;
}

void TemplateLoader::ApplyOverrides(Node& root, const std::string& path) {
    auto it = overrides_->byTemplate.find(path);
    if (it == overrides_->byTemplate.end()) return;
    // Read on past every bad change, as a content check does, and keep the template either way.
    TemplateBuild build{registry_, resources_, *this, path, {}, {}, true, {}};
    const json wrapper = {{"overrides", *it}};
    build.ApplyOverrides(wrapper, root, path);
    build.ResolveRefs(root);
    const std::string prefix = "Overrides " + overrides_->source + ": ";
    for (const std::string& w : build.warnings) Log::Warning(prefix + w);
    for (const std::string& e : build.errors) Log::Error(prefix + e);
    // A number outside its range was reported above but read in: nothing out of range plays.
    if (!build.errors.empty()) MendRanges(root, prefix + path + ": ");
    Log::Info(prefix + "applied to " + path);
}

TemplateCheck TemplateLoader::Build(std::string_view text, const std::string& path, bool strict) {
    TemplateBuild build{registry_, resources_, *this, path, {}, {}, strict, {}};
    json doc;
    std::string parseError;
    std::unique_ptr<Node> root;
    if (!ParseJson(text, doc, &parseError)) {
        build.Error("", parseError);
    } else {
        root = build.BuildNode(doc, "", 1);
        if (root && !build.ResolveRefs(*root)) root.reset();
        if (root) root->sourceTemplate = std::make_shared<const std::string>(path);
        if (root && !strict && overrides_) ApplyOverrides(*root, path);
    }
    TemplateCheck result;
    if (root && build.errors.empty()) result.value = std::make_shared<Template>(path, std::move(root));
    if (!result.value && build.errors.empty()) build.errors.emplace_back("unreadable");
    result.errors = std::move(build.errors);
    result.warnings = std::move(build.warnings);
    return result;
}

std::shared_ptr<Template> TemplateLoader::Parse(std::string_view text, const std::string& path) {
    TemplateCheck built = Build(text, path, false);
    // Unknown keys are most often typos: named, and the template plays on without them.
    for (const std::string& w : built.warnings) Log::Warning("Template " + path + ".json: " + w);
    if (!built.value) Log::Error("Template " + path + ": " + built.errors.front());
    return built.value;
}

TemplateCheck TemplateLoader::Check(std::string_view text, const std::string& path) {
    return Build(text, path, true);
}

}  // namespace engine

namespace engine {

// If A nests B and B nests A, loading_ holds A and B when A is asked for again, and the load is
// refused instead of recursing without end.
std::shared_ptr<Template> TemplateLoader::Load(const std::string& path, bool logMissing) {
    if (std::find(loading_.begin(), loading_.end(), path) != loading_.end()) {
        Log::Error("Template " + path + ": nests itself");
        return nullptr;
    }
    if (!resources_) {
        Log::Error("Template " + path + ": no resources to load it from");
        return nullptr;
    }
    return resources_->Load<Template>(
        path, logMissing ? Resources::IfMissing::LogError : Resources::IfMissing::Quiet);
}

// The registered function captures this, so the loader must outlive any load Resources makes
// through it. resources_ is set here as well, and until then Load refuses every path.
void TemplateLoader::RegisterWith(Resources& resources) {
    resources_ = &resources;
    resources.RegisterLoader<Template>({".json"}, [this](const std::string& file, const std::string& bytes) {
        // Strips the extension to get the form Load compares against: "Props/Lamp.json" has 15
        // characters and keeps the first 10, "Props/Lamp". A file called just ".json" stays as it
        // is.
        std::string path =
            file.size() > 5 && file.ends_with(".json") ? file.substr(0, file.size() - 5) : file;
        // Listed only while Parse runs, so nested loads see it, yet the same template may be
        // loaded again later.
        loading_.push_back(path);
        std::shared_ptr<Template> t = Parse(bytes, path);
        loading_.pop_back();
        return t;
    });
}

}  // namespace engine
