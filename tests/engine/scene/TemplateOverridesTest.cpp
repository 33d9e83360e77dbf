// Overrides put over templates as they are read: the file's changes reach every copy, nested ones
// included; a change that does not fit is named and left out while the rest apply.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Template.h"
#include "tests/support/TempDir.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

struct Joint : Component {
    ENGINE_COMPONENT(Joint)
    float mass = 1;
    int32_t limit = 10;
    std::string label;
    Ref<Node> target;
    void Fields(FieldVisitor& v) override {
        Component::Fields(v);
        Visit(v, "mass", mass, FieldRange::Positive(1));
        Visit(v, "limit", limit, FieldRange::Between(0, 90));
        Visit(v, "label", label);
        Visit(v, "target", target);
    }
};

class TemplateOverrides : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetConsoleEcho(false);
        fs::create_directories(dir / "Robots");
        registry.Register<Joint>();
        resources = std::make_unique<Resources>(dir.string());
        loader = std::make_unique<TemplateLoader>(registry, resources.get());
        loader->RegisterWith(*resources);
        std::ofstream(dir / "Robots/Walker.json") << R"({"name": "Walker",
            "components": [{"type": "Joint", "mass": 2, "label": "walker"}],
            "children": [{"name": "Hips", "position": [0, 1, 0], "components": [{"type": "Joint", "mass": 3}],
                          "children": [{"name": "Head"}]}]})";
        std::ofstream(dir / "Level.json") << R"({"name": "Level",
            "children": [{"template": "Robots/Walker", "name": "W1"},
                         {"template": "Robots/Walker", "name": "W2", "overrides": {"Hips": {"Joint": {"limit": 20}}}}]})";
    }
    void TearDown() override { Log::SetConsoleEcho(true); }

    TempDir temp_{"brawnfire-overrides"};
    const fs::path dir = temp_.Path();
    ComponentRegistry registry;
    std::unique_ptr<Resources> resources;
    std::unique_ptr<TemplateLoader> loader;
    SceneManager manager;
    Scene* scene = manager.CreateScene("Main");
};

TEST_F(TemplateOverrides, ChangesReachEveryCopyAndNestedOverridesStillWin) {
    ASSERT_TRUE(loader->SetOverrides(R"({"Robots/Walker": {
        "Hips": {"position": [0, 2, 0], "Joint": {"mass": 7.5, "limit": 45, "target": {"ref": "Hips/Head"}}},
        "": {"Joint": {"label": "tuned"}}}})",
                                     "o.json"));
    LogCapture capture;
    std::shared_ptr<Template> level = resources->Load<Template>("Level");
    ASSERT_NE(level, nullptr);
    EXPECT_TRUE(capture.Contains(LogType::Log, "Overrides o.json: applied to Robots/Walker"));
    EXPECT_EQ(capture.Count(LogType::Error), 0);
    Node* copy = level->Instantiate(scene->CreateNode("Root"));
    Node* w1 = copy->Find("W1");
    Node* w2 = copy->Find("W2");
    ASSERT_TRUE(w1 && w2);
    EXPECT_EQ(w1->GetComponent<Joint>()->label, "tuned");
    Joint* hips1 = w1->Find("Hips")->GetComponent<Joint>();
    EXPECT_EQ(hips1->mass, 7.5f);
    EXPECT_EQ(hips1->limit, 45);
    EXPECT_EQ(hips1->target.Get(), w1->Find("Hips/Head"));  // a reference lands in each copy
    EXPECT_EQ(w1->Find("Hips")->LocalPosition(), Vector3(0, 2, 0));
    // The level's own override of the robot is put over the robot's overridden template.
    EXPECT_EQ(w2->Find("Hips")->GetComponent<Joint>()->limit, 20);
    EXPECT_EQ(w2->Find("Hips")->GetComponent<Joint>()->mass, 7.5f);
    // Copies know the template they came from; the inspector names its edits by it.
    ASSERT_TRUE(w1->sourceTemplate);
    EXPECT_EQ(*w1->sourceTemplate, "Robots/Walker");
    EXPECT_FALSE(w1->Find("Hips")->sourceTemplate);
    ASSERT_TRUE(copy->sourceTemplate);
    EXPECT_EQ(*copy->sourceTemplate, "Level");
}

TEST_F(TemplateOverrides, ABadChangeIsNamedAndLeftOutWhileTheRestApply) {
    struct Case {
        const char* change;  // the "Hips" entry of Robots/Walker
        const char* named;   // in the logged error or warning
        LogType type;
    };
    const Case cases[] = {
        {R"({"Joint": {"mass": -4, "limit": 45}})", "overrides[\"Hips\"].Joint.mass", LogType::Error},
        {R"({"Joint": {"mass": "heavy", "limit": 45}})", "overrides[\"Hips\"].Joint.mass", LogType::Error},
        {R"({"Joint": {"limit": 45, "mas": 5}})", "mas", LogType::Warning},
        {R"({"Wheel": {"radius": 1}, "Joint": {"limit": 45}})", "no component 'Wheel'", LogType::Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        TemplateLoader fresh(registry, resources.get());
        Resources own(dir.string());
        fresh.RegisterWith(own);
        ASSERT_TRUE(fresh.SetOverrides(std::string(R"({"Robots/Walker": {"Hips": )") + c.change +
                                           R"(, "Ghost/Node": {"active": false}}})",
                                       "bad.json"));
        LogCapture capture;
        std::shared_ptr<Template> walker = own.Load<Template>("Robots/Walker");
        ASSERT_NE(walker, nullptr) << "the template loads despite the bad change";
        EXPECT_TRUE(capture.Contains(c.type, c.named));
        EXPECT_TRUE(capture.Contains(LogType::Error, "bad.json"));
        EXPECT_TRUE(capture.Contains(LogType::Error, "Ghost/Node"));
        const Joint* hips = walker->Root().Find("Hips")->GetComponent<Joint>();
        EXPECT_EQ(hips->limit, 45);
        // A bad mass never plays: the template's own when unreadable, one in range when outside it.
        EXPECT_GT(hips->mass, 0.0f);
    }
}

TEST_F(TemplateOverrides, TextThatIsNoOverridesObjectIsRefused) {
    for (const char* text : {"[1, 2]", "{\"Robots/Walker\": ", ""}) {
        SCOPED_TRACE(text);
        LogCapture capture;
        EXPECT_FALSE(loader->SetOverrides(text, "broken.json"));
        EXPECT_TRUE(capture.Contains(LogType::Error, "Overrides broken.json"));
    }
    // Nothing was taken: templates read as written.
    std::shared_ptr<Template> walker = resources->Load<Template>("Robots/Walker");
    ASSERT_NE(walker, nullptr);
    EXPECT_EQ(walker->Root().Find("Hips")->GetComponent<Joint>()->mass, 3.0f);
}

}  // namespace
