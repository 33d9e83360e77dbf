#!/usr/bin/env python3
"""Writes the lighting variants' scenes: content/Scenes/Lighting<N>.json (sun, sky, ambient light, fog).
Their materials, which replace by name those the game draws with, are written beside each material by
the generator that makes it (tools/lighting.py says what each becomes).

Variant "0" is the levels' own look and has no files. Variant "28" is dusk: a low warm sun, a violet
sky over an orange horizon, warm fog close in.

    tools/gen-lighting.py         rewrite every variant's scene
"""
from contentgen import begin, write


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


begin()
scene("28", sun_euler=[14, -62, 0], sun_color=[1, 0.56, 0.3, 1], intensity=1.25, shadow_strength=0.9,
      environment={
          "ambientLight": [0.44, 0.32, 0.48, 1],
          "skyTopColor": [0.13, 0.1, 0.32, 1], "skyHorizonColor": [0.98, 0.52, 0.3, 1],
          "skyGroundColor": [0.26, 0.18, 0.2, 1],
          "fog": True, "fogColor": [0.8, 0.45, 0.38, 1], "fogStartDistance": 14, "fogEndDistance": 80})
