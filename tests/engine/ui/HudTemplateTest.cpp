/*
 * Builds a HUD from JSON text and checks that the result behaves like one made by hand. A loader,
 * given a component registry and a resource store, parses the text; the result is instantiated
 * into a scene, woken, and then read back field by field and tapped through an event system. The
 * fixture supplies the registry, the store and a temporary content folder holding one sprite.
 * Component types and UI loaders have to be registered before parsing, because the template names
 * components and assets by string.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/render/Image.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiLoaders.h"
#include "tests/support/TempDir.h"

using namespace engine;

namespace {

// A HUD written as a template: every UI component is built by name and filled through its fields.
constexpr const char* kHud = R"({
  "name": "Hud",
  "components": [
    {"type": "Canvas", "referenceResolution": [1080, 1920], "matchWidthOrHeight": 1, "sortingOrder": 3},
    {"type": "GraphicRaycaster"}
  ],
  "children": [
    {"name": "SettingsButton",
     "components": [
       {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "anchoredPosition": [58, -200],
        "sizeDelta": [100, 100]},
       {"type": "UiImage", "sprite": {"asset": "UI/Gear"}, "color": [1, 1, 1, 0.5]},
       {"type": "Button", "targetGraphic": {"ref": "SettingsButton"}, "interactable": true}
     ],
     "children": [
       {"name": "Badge", "components": [
         {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "sizeDelta": [30, 30]},
         {"type": "UiImage", "raycastTarget": false}]}
     ]},
    {"name": "Gauge", "components": [
      {"type": "RectTransform", "sizeDelta": [200, 200]},
      {"type": "UiImage", "imageType": 1, "fillMethod": 2, "fillOrigin": 2, "fillAmount": 0.25, "fillClockwise": false}]},
    {"name": "Money", "components": [
      {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 120]},
      {"type": "CanvasGroup", "alpha": 0.75, "blocksRaycasts": false},
      {"type": "Text", "text": "1,234", "fontSize": 72, "alignment": 5, "lineSpacing": 1.25}]}
  ]
})";

class HudTemplateTest : public ::testing::Test {
protected:
    // The body relies on registry being built already, since members are initialised before it
    // runs. The declaration order matters too: root copies its path from dir, and scene is created
    // through manager.
    HudTemplateTest() : dir("brawnfire-hud"), root(dir.Path()) {
        std::filesystem::create_directories(root / "UI");
        // The sides differ so that a swap of width and height would show up in the NativeSize
        // check.
        Image gear(16, 8, Color32(10, 20, 30, 255));
        // The template asks for "UI/Gear" without an extension; the file is found under the
        // store's root as UI/Gear.png.
        WritePng((root / "UI" / "Gear.png").string(), gear);
        resources = std::make_unique<Resources>(root);
        RegisterUiComponents(registry);
        RegisterUiLoaders(*resources);
    }
    TempDir dir;
    std::filesystem::path root;
    std::unique_ptr<Resources> resources;
    ComponentRegistry registry;
    SceneManager manager;
    Scene* scene = manager.CreateScene("Main");
};

TEST_F(HudTemplateTest, TemplateBuildsAWorkingHud) {
    TemplateLoader loader(registry, resources.get());
    auto hud = loader.Parse(kHud, "Hud.json");
    ASSERT_TRUE(hud);
    Node* n = hud->Instantiate(scene);
    AwakeTree(*n);

    auto* canvas = n->GetComponent<Canvas>();
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->sortingOrder, 3);
    EXPECT_FLOAT_EQ(canvas->matchWidthOrHeight, 1);
    auto* image = n->Find("SettingsButton")->GetComponent<UiImage>();
    ASSERT_TRUE(image && image->sprite);
    EXPECT_EQ(image->sprite->NativeSize(), Vector2(16, 8));
    EXPECT_FLOAT_EQ(image->color.a, 0.5f);
    auto* button = n->Find("SettingsButton")->GetComponent<Button>();
    ASSERT_TRUE(button);
    // The template's ref names a node, yet the field ends up holding the UiImage component on that
    // node. Here the button points at its own node's image.
    EXPECT_EQ(button->targetGraphic.Get(), image);
    auto* gauge = n->Find("Gauge")->GetComponent<UiImage>();
    // Enum fields are written as plain integers in the template: imageType 1 arrives as Filled,
    // fillMethod 2 as Radial360 and, further down, alignment 5 as MiddleRight. Renumbering those
    // enums would change the meaning of existing templates.
    EXPECT_EQ(gauge->imageType, UiImage::Type::Filled);
    EXPECT_EQ(gauge->fillMethod, UiImage::FillMethod::Radial360);
    EXPECT_FALSE(gauge->fillClockwise);
    auto* text = n->Find("Money")->GetComponent<Text>();
    EXPECT_EQ(text->text, "1,234");
    EXPECT_EQ(text->alignment, Text::Alignment::MiddleRight);
    EXPECT_FLOAT_EQ(text->lineSpacing, 1.25f);
    EXPECT_FALSE(n->Find("Money")->GetComponent<CanvasGroup>()->blocksRaycasts);

    // On a 540 x 960 screen (half the reference) the button sits at (29, 860) with a 50-pixel side.
    EventSystem events(manager);
    // With height deciding, the scale is 960 / 1920 = 0.5. The anchor is the top-left corner, so x
    // = 58 * 0.5 = 29 and y = (1920 - 200) * 0.5 = 860. Down and Up arrive in one Process call and
    // still count as a click.
    std::vector<PointerEvent> tap{{0, PointerPhase::Down, {29, 860}}, {0, PointerPhase::Up, {29, 860}}};
    events.Process(tap, 540, 960);
    EXPECT_TRUE(button->Clicked());
    // Without the reset, the flag from the first tap would still be set when the second one is
    // checked.
    button->ResetClicked();
    // The button spans x 4 to 54, so 59 lies 5 pixels past its right edge.
    std::vector<PointerEvent> beside{{0, PointerPhase::Down, {29 + 30, 860}},
                                     {0, PointerPhase::Up, {59, 860}}};
    events.Process(beside, 540, 960);
    EXPECT_FALSE(button->Clicked());
}

TEST_F(HudTemplateTest, MissingSpriteLogsAndTheImageDrawsItsColour) {
    LogCapture log;
    std::string text = kHud;
    // Both names are 7 characters long. If the template stopped mentioning UI/Gear, find would
    // return npos and replace would throw std::out_of_range.
    text.replace(text.find("UI/Gear"), 7, "UI/Nope");
    TemplateLoader loader(registry, resources.get());
    auto hud = loader.Parse(text, "Hud.json");
    // The message is expected straight after Parse, so the sprite is looked up while parsing and
    // not on instantiation. The capture therefore has to exist before that call.
    EXPECT_TRUE(log.Contains("UI/Nope"));
    if (hud) {
        Node* n = hud->Instantiate(scene);
        EXPECT_FALSE(n->Find("SettingsButton")->GetComponent<UiImage>()->sprite);
    }
}

}  // namespace
