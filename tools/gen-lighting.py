#!/usr/bin/env python3
"""Writes the lighting variants: the scene content/Scenes/Lighting<N>.json (sun, sky, ambient light, fog)
and the folder content/Materials/<N> of materials that replace, by name, those the game draws with.

Variant "0" is the levels' own look and has no files. Variant "28" is dusk: a low warm sun, a violet
sky over an orange horizon, warm fog close in, cannon glows that shine and robots that smoulder when
they die.

    tools/gen-lighting.py         rewrite every variant
"""
import json
import os

from contentgen import CONTENT, write

# Materials a variant may replace: those under a level, a robot or a cannon when it is started.
SOURCES = ["Levels/Materials", "Props/Materials", "Robots/Materials", "Player/Materials", "Cannons/Materials"]


def base_materials():
    """(name, material) of every source material, in folder then name order; one per name."""
    out, seen = [], set()
    for folder in SOURCES:
        full = os.path.join(CONTENT, folder)
        if not os.path.isdir(full):
            continue
        for file in sorted(os.listdir(full)):
            if file.endswith(".json") and file[:-5] not in seen:
                seen.add(file[:-5])
                with open(os.path.join(full, file), encoding="utf-8") as f:
                    out.append((file[:-5], json.load(f)))
    return out


def rgb(c):
    return [round(max(0.0, min(1.0, x)), 4) for x in c[:3]] + [c[3] if len(c) > 3 else 1]


def scene(variant, sun_euler, sun_color, intensity, shadow_strength, environment):
    write(f"Scenes/Lighting{variant}.json", {
        "name": f"Lighting{variant}",
        "components": [{"type": "LightingScene"}],
        "children": [{
            "name": "Sun", "euler": sun_euler,
            "components": [
                {"type": "Light", "color": sun_color, "intensity": intensity, "shadows": 2,
                 "shadowStrength": shadow_strength},
                {"type": "RenderEnvironment", "settings": environment},
            ]}]})


def variant_materials(variant, change):
    """Writes change(name, material) for every source material it does not skip (None)."""
    for name, material in base_materials():
        changed = change(name, json.loads(json.dumps(material)))
        if changed is not None:
            write(f"Materials/{variant}/{name}.json", changed)


# ---- 28: dusk -------------------------------------------------------------------------------------

DUSK_TINT = (1.0, 0.8, 0.72)  # surfaces lose their blue as the light goes


def dusk(name, m):
    props = m.get("properties", {})
    if m.get("shader") != "lit" or "_Color" not in props or name.endswith("Body"):
        return None  # bullets (pooled apart from any level) and blasts keep their own look
    c = props["_Color"]
    if name == "Dead":
        props["_Color"] = [0.2, 0.09, 0.07, 1]
        props["_EmissionColor"] = [0.45, 0.1, 0.02, 1]
    elif name.endswith("Glow"):
        # Cannon rings light up in the dark.
        props["_Color"] = rgb(c)
        props["_EmissionColor"] = rgb([0.7 * x for x in c])
    else:
        props["_Color"] = rgb([c[i] * DUSK_TINT[i] for i in range(3)] + [c[3]])
    return m


scene("28", sun_euler=[14, -62, 0], sun_color=[1, 0.56, 0.3, 1], intensity=1.25, shadow_strength=0.9,
      environment={
          "ambientLight": [0.44, 0.32, 0.48, 1],
          "skyTopColor": [0.13, 0.1, 0.32, 1], "skyHorizonColor": [0.98, 0.52, 0.3, 1],
          "skyGroundColor": [0.26, 0.18, 0.2, 1],
          "fog": True, "fogColor": [0.8, 0.45, 0.38, 1], "fogStartDistance": 14, "fogEndDistance": 80})
variant_materials("28", dusk)
