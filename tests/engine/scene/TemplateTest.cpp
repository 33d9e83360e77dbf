#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "engine/scene/AssetRef.h"
#include "engine/scene/Template.h"
#include "engine/storage/JsonFields.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A plain struct, not a component: having a Fields method is enough for Visit to descend into it,
// so its JSON is a nested object.
struct Settings {
    float speed = 1;
    std::vector<int32_t> steps;
    void Fields(FieldVisitor& v) {
        Visit(v, "speed", speed);
        Visit(v, "steps", steps);
    }
};

struct Part : Component {
    ENGINE_COMPONENT(Part)
    float mass = 1;
    std::string label;
    Settings settings;
    Ref<Node> target;
    Ref<Part> partner;
    AssetRef<Template> spawn;
    void Fields(FieldVisitor& v) override {
        Component::Fields(v);
        Visit(v, "mass", mass, FieldRange::Positive());
        Visit(v, "label", label);
        Visit(v, "settings", settings);
        Visit(v, "target", target);
        Visit(v, "partner", partner);
        Visit(v, "spawn", spawn);
    }
    int awakes = 0;
    void Awake() override { ++awakes; }
};

class TemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetConsoleEcho(false);
        // The process id keeps test processes running at the same time out of each other's
        // directories.
        dir = fs::temp_directory_path() / ("brawnfire-templates-" + std::to_string(::getpid()));
        fs::create_directories(dir / "Enemies");
        registry.Register<Part>();
        resources = std::make_unique<Resources>(dir.string());
        loader = std::make_unique<TemplateLoader>(registry, resources.get());
        // Lets Resources load a Template by path. The loader also holds the resources pointer,
        // which it needs for templates nested in other templates.
        loader->RegisterWith(*resources);
    }
    void TearDown() override {
        fs::remove_all(dir);
        Log::SetConsoleEcho(true);
    }
    void Write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }

    fs::path dir;
    ComponentRegistry registry;
    std::unique_ptr<Resources> resources;
    std::unique_ptr<TemplateLoader> loader;
    SceneManager manager;
    Scene* scene = manager.CreateScene("Main");
};

TEST_F(TemplateTest, BuildsTreeWithFieldsAndInternalReferences) {
    auto t = loader->Parse(R"({
        "name": "Robot", "position": [1, 2, 3], "euler": [0, 90, 0],
        "components": [{"type": "Part", "mass": 5, "label": "trunk", "target": {"ref": "Arm/Hand"},
                        "partner": {"ref": "Arm"}, "settings": {"speed": 2.5, "steps": [1, 2]}}],
        "children": [{"name": "Arm", "active": false, "scale": [2, 2, 2],
                      "components": [{"type": "Part", "partner": {"ref": ""}}],
                      "children": [{"name": "Hand"}]}]
    })",
                           "Robot");
    ASSERT_NE(t, nullptr);
    Node* a = t->Instantiate(scene->CreateNode("LevelRoot"));
    Node* b = t->Instantiate(scene->CreateNode("Other"));
    ASSERT_NE(a, nullptr);
    auto* part = a->GetComponent<Part>();
    EXPECT_EQ(part->mass, 5);
    EXPECT_EQ(part->label, "trunk");
    EXPECT_EQ(part->settings.speed, 2.5f);
    EXPECT_EQ(part->settings.steps, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(a->LocalPosition(), Vector3(1, 2, 3));
    // A turn of 90 degrees about Y takes forward (0,0,1) to (1,0,0), hence x near 1.
    EXPECT_NEAR((a->LocalRotation() * Vector3::Forward()).x, 1.0f, 1e-5f);
    // References point into each copy, not into the prototype or the other copy.
    EXPECT_EQ(part->target.Get(), a->Find("Arm/Hand"));
    // A component reference is written as the path of a node and resolves to the component of the
    // field's type on that node.
    EXPECT_EQ(part->partner.Get(), a->Find("Arm")->GetComponent<Part>());
    EXPECT_EQ(a->Find("Arm")->GetComponent<Part>()->partner.Get(), part);
    EXPECT_EQ(b->GetComponent<Part>()->target.Get(), b->Find("Arm/Hand"));
    EXPECT_FALSE(a->Find("Arm")->ActiveSelf());
    EXPECT_EQ(a->Find("Arm")->LocalScale(), Vector3(2, 2, 2));
    // Awake runs once for the copy placed in the scene.
    EXPECT_EQ(part->awakes, 1);
    EXPECT_EQ(t->Root().GetComponent<Part>()->awakes, 0);  // the prototype never wakes
}

TEST_F(TemplateTest, NestedTemplatesWithOverridesAndAssets) {
    Write("Enemies/Walker.json",
          R"({"name": "Walker", "components": [{"type": "Part", "mass": 2, "target": {"ref": "Hips"}}],
                                     "children": [{"name": "Hips", "components": [{"type": "Part", "mass": 3}]}]})");
    Write("Level.json",
          R"({"name": "Level", "components": [{"type": "Part", "spawn": {"asset": "Enemies/Walker"}}],
        "children": [
          {"template": "Enemies/Walker", "name": "W1", "position": [5, 0, 0]},
          {"template": "Enemies/Walker", "name": "W2", "overrides": {"Hips": {"active": false, "Part": {"mass": 9}}, "": {"Part": {"label": "boss"}}}}
        ]})");
    std::shared_ptr<Template> level = resources->Load<Template>("Level");
    ASSERT_NE(level, nullptr);
    Node* copy = level->Instantiate(scene->CreateNode("Root"));
    Node* w1 = copy->Find("W1");
    Node* w2 = copy->Find("W2");
    ASSERT_TRUE(w1 && w2);
    EXPECT_EQ(w1->LocalPosition(), Vector3(5, 0, 0));
    // Paths written inside a nested template are resolved from that template's own root, so each
    // walker finds its own Hips although both files say the same.
    EXPECT_EQ(w1->GetComponent<Part>()->target.Get(), w1->Find("Hips"));
    EXPECT_EQ(w2->GetComponent<Part>()->target.Get(), w2->Find("Hips"));
    // Overrides are keyed by node path, then by component type, then by field. Here they replace
    // the file's mass of 3, while W1 below keeps it.
    EXPECT_EQ(w2->Find("Hips")->GetComponent<Part>()->mass, 9);
    EXPECT_FALSE(w2->Find("Hips")->ActiveSelf());
    EXPECT_EQ(w2->GetComponent<Part>()->label, "boss");
    EXPECT_EQ(w1->Find("Hips")->GetComponent<Part>()->mass, 3);
    auto* root = copy->GetComponent<Part>();
    ASSERT_TRUE(root->spawn);
    EXPECT_EQ(root->spawn->Root().name, "Walker");
    // Parsed once: the same prototype serves every load.
    EXPECT_EQ(resources->Load<Template>("Enemies/Walker"), root->spawn.Shared());
}

TEST_F(TemplateTest, ReferencesReachIntoNestedCopiesAndLoadsMayBeAsync) {
    Write("Enemies/Walker.json",
          R"({"name": "Walker", "components": [{"type": "Part", "target": {"ref": "Hips"}}],
                                     "children": [{"name": "Hips"}, {"name": "Head"}]})");
    // The outer root points into the second walker; an override retargets the first walker's own ref
    // to a node of the outer template.
    Write(
        "Pair.json",
        R"({"name": "Pair", "components": [{"type": "Part", "target": {"ref": "B/Head"}, "partner": {"ref": "A"}}],
        "children": [
          {"template": "Enemies/Walker", "name": "A", "overrides": {"": {"Part": {"target": {"ref": "Marker"}}}}},
          {"template": "Enemies/Walker", "name": "B"},
          {"name": "Marker"}
        ]})");
    // The load completes in Poll, not in the call itself, even though it has to bring in the
    // nested walker file as well.
    auto op = resources->LoadAsync<Template>("Pair");
    EXPECT_FALSE(op->IsDone());
    resources->Poll();
    ASSERT_TRUE(op->IsDone());
    ASSERT_NE(op->Result(), nullptr);
    Node* copy = op->Result()->Instantiate(scene->CreateNode("Root"));
    auto* root = copy->GetComponent<Part>();
    EXPECT_EQ(root->target.Get(), copy->Find("B/Head"));
    EXPECT_EQ(root->partner.Get(), copy->Find("A")->GetComponent<Part>());
    // An override belongs to the outer file, so its path starts at the outer root: Marker is a
    // sibling of A, not a child of it.
    EXPECT_EQ(copy->Find("A")->GetComponent<Part>()->target.Get(), copy->Find("Marker"));
    EXPECT_EQ(copy->Find("B")->GetComponent<Part>()->target.Get(), copy->Find("B/Hips"));
    // The nested prototype is untouched by the override.
    auto walker = resources->Load<Template>("Enemies/Walker");
    // The override has to act on a nested copy. Applied to the shared prototype, it would change
    // every later walker.
    EXPECT_EQ(walker->Root().GetComponent<Part>()->target.Get(), walker->Root().Find("Hips"));
}

TEST_F(TemplateTest, BrokenNestedFileIsNamedAndTheOuterLoadGivesNone) {
    // The text breaks off inside an array, so the error arises in the inner file and has to travel
    // out to the outer load.
    Write("Enemies/Walker.json", R"({"name": "Walker", "components": [{"type": "Part", "mass": [1)");
    Write("Level.json",
          R"({"name": "Level", "children": [{"name": "Spot"}, {"template": "Enemies/Walker"}]})");
    LogCapture capture;
    EXPECT_EQ(resources->Load<Template>("Level"), nullptr);
    EXPECT_TRUE(capture.Contains(LogType::Error, "Template Enemies/Walker"));
    // Child indexes start at zero: Spot is children[0] and the nested walker is children[1].
    EXPECT_TRUE(capture.Contains(LogType::Error, "children[1]"));
    // The asynchronous path must fail in the same way: the operation is done and its result is
    // null.
    auto op = resources->LoadAsync<Template>("Level");
    resources->Poll();
    ASSERT_TRUE(op->IsDone());
    EXPECT_EQ(op->Result(), nullptr);
}

TEST_F(TemplateTest, BadInputLogsFileAndPlaceAndGivesNone) {
    struct Case {
        const char* text;
        const char* place;  // expected in the message
    } cases[] = {
        {R"({"name": "A", "components": [{"type": "Part", "mass": )", "Broken"},
        {R"({"name": "A", "components": [{"type": "Part", "mass": "heavy"}]})", "mass"},
        {R"({"name": "A", "components": [{"type": "Nope"}]})", "unknown component type 'Nope'"},
        {R"({"name": "A", "components": [{"type": "Part", "target": {"ref": "Missing"}}]})", "Missing"},
        {R"({"name": "A", "children": [{"name": "B", "position": "up"}]})", "children[0]"},
        {R"({"name": "A", "children": [{"template": "Enemies/None"}]})", "Enemies/None"},
        {R"({"name": "A", "layer": 40})", "layer"},
        {R"([1, 2])", "node object"},
        {R"({"name": "A", "components": [{"type": "Part", "spawn": {"asset": "Nowhere"}}]})", "Nowhere"},
    };
    for (const auto& c : cases) {
        LogCapture capture;
        EXPECT_EQ(loader->Parse(c.text, "Broken"), nullptr) << c.text;
        // One mistake gives exactly one error, with no repeats from outer levels. This is an
        // ASSERT because the last check's message reads the final log entry, which must exist.
        ASSERT_EQ(capture.Count(LogType::Error), 1) << c.text;
        EXPECT_TRUE(capture.Contains("Template Broken")) << c.text;
        EXPECT_TRUE(capture.Contains(c.place)) << capture.Entries().back().message;
    }
}

// Nesting up to the limit builds; one level more (or 15 000) is refused without exhausting the stack.
TEST_F(TemplateTest, UnknownKeysAreWarningsNamingFilePlaceAndTheNearestNameAndThePlayGoesOn) {
    struct Case {
        const char* text;
        const char* warning;
    } cases[] = {
        {R"({"name": "A", "components": [{"type": "Part", "mas": 2}]})",
         "Template Typo.json: A.components[0](Part).mas: unknown key (nearest known: 'mass')"},
        {R"({"name": "A", "components": [{"type": "Part", "settings": {"sped": 2}}]})",
         "A.components[0](Part).settings.sped: unknown key (nearest known: 'speed')"},
        {R"({"name": "A", "positon": [1, 2, 3]})", "positon: unknown key (nearest known: 'position')"},
        {R"({"name": "A", "children": [{"name": "B", "childs": []}]})",
         "children[0].childs: unknown key (nearest known: 'children')"},
        // A generator's marker belongs at the top of the file, not on a node inside it.
        {R"({"name": "A", "children": [{"name": "B", "generatedBy": "x"}]})",
         "children[0].generatedBy: unknown key"},
    };
    for (const auto& c : cases) {
        LogCapture capture;
        EXPECT_NE(loader->Parse(c.text, "Typo"), nullptr) << c.text;
        EXPECT_EQ(capture.Count(LogType::Error), 0) << c.text;
        EXPECT_TRUE(capture.Contains(LogType::Warning, c.warning))
            << c.text << "\n"
            << (capture.Entries().empty() ? std::string() : capture.Entries().back().message);
    }
    // Keys the loader knows (the component's type, a node's own keys) are not unknown.
    LogCapture capture;
    EXPECT_NE(loader->Parse(R"({"generatedBy": "tools/gen-x.py", "name": "A", "layer": 1, "children": [],)"
                            R"( "components": [{"type": "Part"}]})",
                            "Fine"),
              nullptr);
    EXPECT_EQ(capture.Count(LogType::Warning), 0);
}

TEST_F(TemplateTest, AStrictCheckReportsEveryProblemAndDeclaredRangesWhilePlayLeavesRangesToTheOwner) {
    const char* text = R"({"name": "A", "children": [
        {"name": "B", "components": [{"type": "Part", "mass": -1, "mas": 1}]},
        {"name": "C", "components": [{"type": "Part", "mass": "heavy", "partner": {"ref": "Gone"}}]},
        {"name": "D", "components": [{"type": "Nope"}]}]})";
    TemplateCheck check = loader->Check(text, "Many");
    EXPECT_EQ(check.value, nullptr);
    const std::vector<std::string> errors = {
        "children[0](B).components[0](Part).mass: -1 is out of range: it must be positive",
        "children[1](C).components[0](Part).mass: expected a number, found string",
        "children[2](D).components[0]: unknown component type 'Nope'",
        // References resolve once the whole tree is read.
        "children[1](C).components[0](Part).partner: reference 'Gone' names no node in the template",
    };
    ASSERT_EQ(check.errors.size(), errors.size());
    for (size_t i = 0; i < errors.size(); ++i)
        EXPECT_NE(check.errors[i].find(errors[i]), std::string::npos) << check.errors[i];
    ASSERT_EQ(check.warnings.size(), 1u);
    EXPECT_NE(check.warnings[0].find("children[0](B).components[0](Part).mas: unknown key"),
              std::string::npos);

    // In play a value out of range loads: the component's own validation mends it.
    LogCapture capture;
    auto t = loader->Parse(R"({"name": "A", "components": [{"type": "Part", "mass": -1}]})", "Light");
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->Root().GetComponent<Part>()->mass, -1);
}

TEST_F(TemplateTest, NestingDeeperThanTheLimitIsRefusedNamingFileAndDepth) {
    auto nested = [](int depth) {
        std::string text;
        for (int i = 1; i < depth; ++i) text += R"({"name": "N", "children": [)";
        text += R"({"name": "Leaf"})";
        for (int i = 1; i < depth; ++i) text += "]}";
        return text;
    };
    EXPECT_NE(loader->Parse(nested(TemplateLoader::kMaxDepth), "Deep"), nullptr);
    // Past the node limit the loader says so; far past it the text is refused before it is parsed.
    const std::pair<int, std::string> cases[] = {
        {TemplateLoader::kMaxDepth + 1, "nested " + std::to_string(TemplateLoader::kMaxDepth + 1) + " deep"},
        {15000, "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels"},
        {100000, "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels"},
    };
    for (const auto& [depth, message] : cases) {
        LogCapture capture;
        EXPECT_EQ(loader->Parse(nested(depth), "Deep"), nullptr);
        EXPECT_TRUE(capture.Contains("Template Deep"));
        EXPECT_TRUE(capture.Contains(message)) << depth;
    }
}

TEST_F(TemplateTest, SelfNestingAndMissingFilesAreErrors) {
    // The file names itself as its child, so loading it has to notice that it is already in
    // progress and give null, where plain recursion would not end.
    Write("Loop.json", R"({"name": "L", "children": [{"template": "Loop"}]})");
    LogCapture capture;
    EXPECT_EQ(resources->Load<Template>("Loop"), nullptr);
    EXPECT_TRUE(capture.Contains("Loop"));
    EXPECT_EQ(resources->Load<Template>("NotThere"), nullptr);
}

}  // namespace
