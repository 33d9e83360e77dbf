#!/usr/bin/env python3
"""Turns the plain colours of level, prop, robot, player and cannon renderers into named materials
(Paint<RRGGBB>), so that a lighting variant can replace them by name (see tools/gen-lighting.py). Each
folder keeps the paints its templates use in its own Materials folder (content/Robots/Materials/...),
so a folder copied alone still loads; one colour has one name everywhere. The generators call it
after writing; it changes nothing the second time.

    tools/palette.py              convert every template, then rewrite the lighting variants
"""
import json
import os
import subprocess
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
CONTENT = os.path.join(ROOT, "content")
FOLDERS = ["Levels", "Props", "Robots", "Player", "Cannons"]


def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def save(path, data):
    text = json.dumps(data, indent=1, ensure_ascii=False) + "\n"
    with open(path, encoding="utf-8") as f:
        if f.read() == text:
            return False
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return True


def paint_files():
    """(folder, name, colour) of every paint already written."""
    for folder in FOLDERS:
        full = os.path.join(CONTENT, folder, "Materials")
        if not os.path.isdir(full):
            continue
        for file in sorted(os.listdir(full)):
            if file.startswith("Paint") and file.endswith(".json"):
                yield folder, file[:-5], load(os.path.join(full, file))["properties"]["_Color"]


class Palette:
    def __init__(self):
        self.paints = {}  # name -> colour, over every folder
        self.used = {}  # folder -> names its templates use
        for _, name, color in paint_files():
            self.paints[name] = color

    def name(self, color):
        c = [round(float(x), 4) for x in (list(color) + [1, 1, 1, 1])[:4]]
        base = "Paint" + "".join(f"{round(max(0, min(1, x)) * 255):02X}" for x in c[:3])
        if c[3] != 1:
            base += f"{round(max(0, min(1, c[3])) * 255):02X}"
        name, n = base, 2
        # Two colours that look alike in hex but differ keep apart: the look stays exact.
        while name in self.paints and self.paints[name] != c:
            name, n = f"{base}_{n}", n + 1
        self.paints[name] = c
        return name

    def asset(self, folder, color):
        name = self.name(color)
        self.used.setdefault(folder, set()).add(name)
        return {"asset": f"{folder}/Materials/{name}"}

    def write(self):
        for folder, names in self.used.items():
            os.makedirs(os.path.join(CONTENT, folder, "Materials"), exist_ok=True)
            for name in sorted(names):
                path = os.path.join(CONTENT, folder, "Materials", name + ".json")
                data = {"shader": "lit", "properties": {"_Color": self.paints[name], "_EmissionColor": [0, 0, 0, 0]}}
                if not os.path.exists(path):
                    with open(path, "w", encoding="utf-8") as f:
                        f.write(json.dumps(data, indent=1) + "\n")


def convert_renderer(fields, paint):
    """A MeshRenderer's fields (a component or an override): its colour becomes its material."""
    if "color" in fields and "materials" not in fields:
        fields["materials"] = [paint(fields.pop("color"))]
        return True
    return False


def convert_node(node, paint):
    changed = False
    for c in node.get("components", []):
        if c.get("type") == "MeshRenderer":
            changed |= convert_renderer(c, paint)
    for override in node.get("overrides", {}).values():
        if isinstance(override.get("MeshRenderer"), dict):
            changed |= convert_renderer(override["MeshRenderer"], paint)
    for child in node.get("children", []):
        changed |= convert_node(child, paint)
    return changed


def apply(relight=True):
    palette = Palette()
    changed = 0
    for folder in FOLDERS:
        for base, _, files in sorted(os.walk(os.path.join(CONTENT, folder))):
            if os.path.basename(base) == "Materials":
                continue
            for file in sorted(files):
                if not file.endswith(".json"):
                    continue
                path = os.path.join(base, file)
                data = load(path)
                if convert_node(data, lambda color: palette.asset(folder, color)) and save(path, data):
                    changed += 1
    palette.write()
    if relight:
        subprocess.run([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "gen-lighting.py")],
                       check=True)
    return changed


if __name__ == "__main__":
    print(f"palette: {apply()} templates changed")
