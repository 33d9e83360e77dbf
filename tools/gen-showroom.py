#!/usr/bin/env python3
"""Writes the showroom scene (content/Scenes/SettingsScene012.json) and its backboard material:
the carousel of dummy shooters on pedestals in front of a backboard that shows the blurred game
picture, the moving target, and the portrait (1080x1920 reference) canvas with captions, the
accept button, the upgrade panel, the double-cannon button, the level selector, the equip-slot
toggle and the money counter.

    tools/gen-showroom.py           rewrite both files
"""
from contentgen import begin, write, ref, asset, node

UI_LAYER = 5

GOLD = [1, 0.82, 0.25, 1]
WHITE = [1, 1, 1, 1]


def rect(pos=(0, 0), size=(100, 100), anchor=(0.5, 0.5), stretch=False, pivot=None):
    r = {"type": "RectTransform"}
    if stretch:
        r.update({"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]})
        return r
    r.update({"anchorMin": list(anchor), "anchorMax": list(anchor), "anchoredPosition": list(pos),
              "sizeDelta": list(size)})
    if pivot:
        r["pivot"] = list(pivot)
    return r


def image(sprite=None, color=WHITE, raycast=False, enabled=True):
    i = {"type": "UiImage", "color": list(color), "raycastTarget": raycast}
    if sprite:
        i["sprite"] = asset(sprite)
    if not enabled:
        i["enabled"] = False
    return i


def text(value, size, color=WHITE, alignment=4):
    return {"type": "Text", "text": value, "fontSize": size, "color": list(color), "alignment": alignment,
            "raycastTarget": False}


def label(name, value, size, pos=(0, 0), box=(600, 100), anchor=(0.5, 0.5), color=WHITE, active=True):
    n = node(name, [rect(pos, box, anchor), text(value, size, color)])
    if not active:
        n["active"] = False
    return n


def widget(template, name, pos, anchor=(0.5, 0.5), size=None, active=None, pivot=None):
    """A widget template placed on the canvas."""
    placement = {"anchorMin": list(anchor), "anchorMax": list(anchor), "anchoredPosition": list(pos)}
    if size:
        placement["sizeDelta"] = list(size)
    if pivot:
        placement["pivot"] = list(pivot)
    n = {"template": f"UI/Widgets/{template}", "name": name, "overrides": {"": {"RectTransform": placement}}}
    if active is not None:
        n["active"] = active
    return n


def level_selector(path):
    digits = [node(n, [rect((x, 0), (64, 88)), image(enabled=False)])
              for n, x in (("Hundreds", 76), ("Tens", 134), ("Units", 192))]
    index = node("Index", [
        rect((0, 0), (420, 88)),
        {"type": "CanvasGroup", "blocksRaycasts": False},
        {"type": "LevelIndexView", "label": ref(f"{path}/Index/Label"),
         "digits": [ref(f"{path}/Index/Units"), ref(f"{path}/Index/Tens"), ref(f"{path}/Index/Hundreds")],
         "digitSprites": [asset(f"UI/Digit{i}") for i in range(10)]},
    ], [node("Label", [rect((-100, 0), (271, 88)), image("UI/LevelLabel", enabled=False)])] + digits)

    def arrow(name, caption, x):
        return node(name, [rect((x, 0), (120, 120)), image("UI/ButtonBase", WHITE, raycast=True),
                           {"type": "Button", "targetGraphic": ref(f"{path}/{name}")}],
                    [label("Text", caption, 56, box=(120, 120))])

    return node("LevelSelector", [
        rect((0, -190), (900, 130), (0.5, 1), pivot=(0.5, 1)),
        {"type": "LevelController", "indexView": ref(f"{path}/Index"), "prevButton": ref(f"{path}/Prev"),
         "nextButton": ref(f"{path}/Next"), "currentButton": ref(f"{path}/Latest")},
    ], [index, arrow("Prev", "<", -370), arrow("Next", ">", 300), arrow("Latest", ">|", 420)], active=False)


def money_counter(path):
    flies = [node(f"Fly{i}", [rect(size=(480, 80)), {"type": "CanvasGroup", "alpha": 0, "blocksRaycasts": False},
                              text("", 58)]) for i in range(4)]
    return node("Money", [
        rect((0, -40), (440, 110), (0.5, 1), pivot=(0.5, 1)),
        {"type": "CanvasGroup", "blocksRaycasts": False},
        {"type": "MoneyView", "text": ref(f"{path}/Label"), "animationSpeed": 6, "flyTextRaiseSpeed": 150,
         "flyTextFadeSpeed": 1.25, "flyTexts": [ref(f"{path}/FlyTexts/Fly{i}") for i in range(4)],
         "flyTextCanvasGroups": [ref(f"{path}/FlyTexts/Fly{i}") for i in range(4)]},
    ], [
        node("Pill", [rect(stretch=True), image("UI/Pill")]),
        node("Coin", [rect((58, 0), (84, 84), (0, 0.5)), image("UI/Coin")]),
        node("Label", [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                        "anchoredPosition": [40, 0], "sizeDelta": [-140, 0]}, text("0", 64)]),
        node("FlyTexts", [rect((0, -70), (480, 80), (0.5, 0))], flies),
    ])


def canvas():
    ui = "UI"
    captions = [
        label("UnveilText", "NEW CANNON!", 84, (0, -300), (1000, 130), (0.5, 1), GOLD, active=False),
        label("UnlockText", "CANNON UNLOCKED!", 84, (0, -300), (1000, 130), (0.5, 1), GOLD, active=False),
        label("UpgradeText", "UPGRADE!", 84, (0, -300), (1000, 130), (0.5, 1), GOLD, active=False),
        label("DoubleCannonText", "DOUBLE CANNON!", 84, (0, -300), (1000, 130), (0.5, 1), GOLD, active=False),
        node("UpgradeContentText", [rect((0, -520), (900, 300), (0.5, 1)),
                                    dict(text("", 56), lineSpacing=1.15)], active=False),
    ]
    upgrade_panel = widget("CannonLevelsView", "UpgradePanel", (0, 250), (0.5, 0), pivot=(0.5, 0))
    equip = widget("ToggleButtons", "EquipToggle", (0, 640), (0.5, 0), active=False)
    # The caption rides on the button, so it hides with it.
    double = widget("DualPurchaseButton", "DoubleCannon", (-30, -360), (1, 1), size=(320, 130), pivot=(1, 1))
    double["children"] = [label("Caption", "2x CANNON", 46, (0, 100), (340, 60))]
    return node(ui, [
        # Scaled by width: on phones taller than 16:9 the cards and captions keep their side margins.
        {"type": "Canvas", "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0, "sortingOrder": 5},
        {"type": "RectTransform"},
        {"type": "GraphicRaycaster"},
    ], [
        # The tint over the backboard, then the surface that takes every touch no button takes.
        node("Tint", [rect(stretch=True), {"type": "RawImage", "color": [0, 0, 0, 0], "raycastTarget": False}]),
        node("Touch", [rect(stretch=True), image(color=[0, 0, 0, 0], raycast=True)]),
        *captions,
        money_counter("UI/Money"),
        level_selector("UI/LevelSelector"),
        double,
        widget("DualPurchaseButton", "Accept", (0, -520)),
        equip,
        upgrade_panel,
        label("CloseHint", "TAP OUTSIDE TO CLOSE", 40, (0, 185), (900, 70), (0.5, 0), [1, 1, 1, 0.7]),
    ])


def scene():
    backboard_material = "Scenes/Showroom/Backboard"
    write(f"{backboard_material}.json", {"shader": "unlit", "properties": {"_Color": [0.85, 0.85, 0.9, 1]}})
    root = node("SettingsScene012", [{
        "type": "SettingsScene012",
        "camera": ref("Camera"), "cannonsRoot": ref("Cannons"), "bulletsRoot": ref("Bullets"),
        "backgroundImage": ref("UI/Tint"), "acceptButton": ref("UI/Accept"),
        # One cannon per unit: the neighbours peek in at the screen's edges.
        "cannonInterval": 1.0, "moveDrag": 6, "dragSpeed": 1.8, "moveReflection": 0.1, "activeAdjust": 20,
        "movePid": {"kp": 60, "ki": 0, "kd": 10},
        "target": ref("Target"), "dummyPlayerTemplate": asset("Player/DummyPlayer"),
        "bulletManager": ref("Bullets"),
        "backboardTransform": ref("Camera/Backboard"), "backboardRenderer": ref("Camera/Backboard"),
        "unveilText": ref("UI/UnveilText"), "unlockText": ref("UI/UnlockText"),
        "upgradeText": ref("UI/UpgradeText"), "doubleCannonText": ref("UI/DoubleCannonText"),
        "upgradeContentText": ref("UI/UpgradeContentText"),
        "levelController": ref("UI/LevelSelector"), "money": ref("UI/Money"),
        "cannonLevelsView": ref("UI/UpgradePanel"), "doubleCannonButton": ref("UI/DoubleCannon"),
        "leftRightToggle": ref("UI/EquipToggle"),
        "raycastResultCapacity": 8,
    }], [
        # Blind to the UI layer: the game's wide-angle picture lives there and would be drawn over the
        # showroom (its shader ignores the camera).
        node("Camera", [{"type": "Camera", "fieldOfView": 50, "nearClipPlane": 0.1, "farClipPlane": 60,
                         "depth": 5, "cullingMask": ~(1 << UI_LAYER), "clearFlags": 1,
                         "backgroundColor": [0.1, 0.12, 0.18, 1]}], [
            # Far behind everything, scaled to fill the view when a showing starts.
            node("Backboard", [{"type": "MeshFilter", "primitive": "Quad"},
                               {"type": "MeshRenderer", "materials": [asset(backboard_material)],
                                "castShadows": False}], position=[0, 0, 30]),
        ], position=[0, 1.05, -3.4], euler=[13, 0, 0]),
        node("Sun", [{"type": "Light", "color": [1, 0.97, 0.92, 1], "intensity": 1.15, "shadows": 2,
                      "shadowStrength": 0.7}], euler=[45, -25, 0]),
        node("Floor", [{"type": "MeshFilter", "primitive": "Plane"},
                       {"type": "MeshRenderer", "color": [0.2, 0.23, 0.3, 1], "castShadows": False},
                       {"type": "BoxCollider", "center": [0, -0.5, 0], "size": [10, 1, 10]}],
             position=[0, -0.58, 3], scale=[1.6, 1, 1.6]),
        node("Cannons", position=[0, 0, 0]),
        node("Bullets", [{"type": "BulletManager"}]),
        # Up and to the right in front of the centred shooter: it turns its cannon side to the camera,
        # and target and bullets stay in view on the narrowest phones.
        # A stiffer spring and some air drag bring it back after the hits, which would otherwise wind its
        # circling out of view.
        {"template": "Targets/TestTarget", "name": "Target", "position": [0.35, 1.05, 2.4],
         "overrides": {"": {"Rigidbody": {"drag": 3}, "TestTarget": {"centrifugeForce": 16}}}},
        canvas(),
    ], position=[0, -400, 0])  # far below the levels: the showroom's camera sees none of them
    write("Scenes/SettingsScene012.json", root)


if __name__ == "__main__":
    begin()
    scene()
